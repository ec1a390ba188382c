/*
 * Runs the front end on short sources and compares either the syntax tree, printed as text, or the
 * diagnostics. Tree cases must match exactly and parse without failure; error cases must fail with
 * exactly the listed message. Each case gets its own FrontEnd, so struct names and counters do not
 * carry over from one row to the next. The last tests cover missing semicolon warnings, the
 * nesting limit and the lifetime of struct names.
 */
#include <gtest/gtest.h>

#include "engine/compiler/tests/front_end_fixture.h"

struct TreeCase {
    const char* source;
    // One line per statement, each ended by a newline. A function's own line comes before the
    // statement that contains it.
    const char* tree;
};

static void expect_trees(const TreeCase* cases, size_t n) {
    for (size_t i = 0; i < n; i++) {
        // parse() has to run before failed and diagnostics() are read. A fresh FrontEnd per row
        // lets two rows declare the same struct name.
        FrontEnd fe(cases[i].source);
        EXPECT_EQ(fe.parse(), cases[i].tree) << cases[i].source;
        EXPECT_FALSE(fe.failed) << cases[i].source << "\n" << fe.diagnostics();
    }
}

// The number after =, op, pre or post is the operator's token: the character code for a single
// character (61 is =, 43 is +) and the TokenKind value otherwise (179 is +=, 185 is <<, 174 is
// ++). Renumbering the tokens therefore breaks these expectations as well. Grouping shows
// precedence and associativity: a - b - c nests to the left, a = b = 1 to the right.
TEST(Parser, Expressions) {
    // Arguments, array elements and object properties are listed last to first, after their count:
    // f(1, 2) prints as 2 [2 1]. In an array each comma closes an element, so [1,] has two
    // entries, the second empty, and [,] has two empty ones. A trailing comma in an object literal
    // adds nothing. The number after a pattern is its flag word, where i is 2.
    const TreeCase cases[] = {
        {"a = b = 1;", "(expr (=61 a (=61 b 1)))\n"},
        {"a += 2, b;", "(expr (, (=179 a 2) b))\n"},
        {"a ? b : c || d && e;", "(expr (? a b (op173 c (op172 d e))))\n"},
        {"a | b ^ c & d == e < f << g + h * i;",
         "(expr (op124 a (op94 b (op38 c (op168 d (op60 e (op185 f (op43 g (op42 h i)))))))))\n"},
        {"a - b - c;", "(expr (op45 (op45 a b) c))\n"},
        {"!a; -b; ~c; typeof d; void e; delete f.g; ++h; --i[0];",
         "(expr (pre33 a))\n(expr (pre45 b))\n(expr (pre126 c))\n(expr (pre144 d))\n(expr (pre146 e))\n"
         "(expr (pre135 (. f g)))\n(expr (pre174 h))\n(expr (pre175 ([] i 0)))\n"},
        {"a++; b--;", "(expr (post174 a))\n(expr (post175 b))\n"},
        {"f(1, 2)(3).x[y];", "(expr ([] (. (call (call f 2 [2 1]) 1 [3]) x) y))\n"},
        {"new A; new B(1).c; new new C()();",
         "(expr (new A 0 []))\n(expr (. (new B 1 [1]) c))\n(expr (new (new C 0 []) 0 []))\n"},
        {"x = [1,,2]; y = [1,]; z = [,]; w = [];",
         "(expr (=61 x (array 3 [2 empty 1])))\n(expr (=61 y (array 2 [empty 1])))\n"
         "(expr (=61 z (array 2 [empty empty])))\n(expr (=61 w (array 0 [])))\n"},
        {"o = {a: 1, 'b': 2, 3: 4,};", "(expr (=61 o (object 3 3:4 \"b\":2 a:1)))\n"},
        {"x = /ab+/i;", "(expr (=61 x /ab+/2))\n"},
        {"this; null; true; false; undefined; 1.5; 's';",
         "(expr this)\n(expr null)\n(expr true)\n(expr false)\n(expr undefined)\n(expr 1.5d)\n(expr \"s\")\n"},
        {"x = function (a) { return a; };", "(function @F_0(a) [(return a)])\n(expr (=61 x @F_0))\n"},
    };
    expect_trees(cases, sizeof cases / sizeof *cases);
}

TEST(Parser, Statements) {
    // A minus sign stands for an absent part, such as an omitted for clause or a catch without a
    // guard. Line breaks matter in some places: return followed by a newline returns nothing and
    // the 1 becomes its own statement, and ++ on a new line belongs to the next operand. throw, in
    // contrast, takes its value from the next line. Using arguments in a nested function marks the
    // enclosing function too. A var at top level prints as var@top, but inside a block as plain
    // var.
    const TreeCase cases[] = {
        {"var a, b = 1;", "(var@top a b=1)\n"},
        {"{ var a; }", "(block [(var a)])\n"},
        {"{}", "(block [empty])\n"},
        {"if (a) b; else { c; }", "(if a (expr b) (block [(expr c)]))\n"},
        {"while (a) b();", "(while a (expr (call b 0 [])))\n"},
        {"do a++; while (a < 3);", "(do (expr (post174 a)) (op60 a 3))\n"},
        {"for (var i = 0; i < 3; i++) ;", "(for (var i=0) (op60 i 3) (post174 i) empty)\n"},
        {"for (;;) break;", "(for - - - (break))\n"},
        {"for (k in o) x; for (var v in o) y;", "(for-in k o (expr x))\n(for-in var v o (expr y))\n"},
        {"outer: for (;;) { continue outer; }", "(label outer (for - - - (block [(continue outer)])))\n"},
        {"L:\nwhile (1) break L;", "(label L (while 1 (break L)))\n"},
        {"switch (x) { case 1: a; b; default: c; case 2: }",
         "(switch x (case 1 [(expr a) (expr b)]) (default [(expr c)]) (case 2 []))\n"},
        {"with (o) a = 1;", "(with o (expr (=61 a 1)))\n"},
        {"try { a; } catch (e if e == 1) { b; } catch (f) { c; } finally { d; }",
         "(try (block [(expr a)]) (catch e (op168 e 1) (block [(expr b)])) (catch f - (block [(expr c)])) "
         "(finally (block [(expr d)])))\n"},
        {"throw\n'x';", "(throw \"x\")\n"},
        {"function f() { return\n1; }", "(function f() [(return) (expr 1)])\n"},
        {"a = 1\nb = 2", "(expr (=61 a 1))\n(expr (=61 b 2))\n"},
        {"a\n++b", "(expr a)\n(expr (pre174 b))\n"},
        {"function f(a, b) { function g() { arguments; } }", "(function @F_0/g() uses-arguments [(expr arguments)])\n"
                                                             "(function f(a,b) uses-arguments [(nested f @F_0 g)])\n"},
        {"function top() {} x;", "(function top() [empty])\n(expr x)\n"},
    };
    expect_trees(cases, sizeof cases / sizeof *cases);
}

TEST(Parser, StructAndDllimportDeclarations) {
    // A struct declaration becomes an assignment of its XML description to the struct's name.
    // Pointers add * to the type and arrays add a count attribute. An inline struct nests its
    // members in the element, while an earlier struct is referred to by name only. For dllimport
    // the library may be a string or a bare name, parameter names are optional and dropped from
    // the tree, and a comma after the last parameter is accepted.
    const TreeCase cases[] = {
        {"struct { long x; long y; } POINT;",
         "(expr (=61 POINT \"<POINT type=\"struct\"><x type=\"long\"></x><y type=\"long\"></y></POINT>\"))\n"},
        {"struct { unsigned char name[32]; struct { int a; } *inner[2]; } S",
         "(expr (=61 S \"<S type=\"struct\"><name type=\"unsigned char\" count=\"32\"></name>"
         "<inner type=\"struct*\" count=\"2\"><a type=\"int\"></a></inner></S>\"))\n"},
        {"struct { int a; } A; struct { A p; A *q; } B;",
         "(expr (=61 A \"<A type=\"struct\"><a type=\"int\"></a></A>\"))\n"
         "(expr (=61 B \"<B type=\"struct\"><p type=\"A\"></p><q type=\"A*\"></q></B>\"))\n"},
        {"dllimport 'user32.dll' stdcall long MessageBoxA(long hwnd, String, String, long) as msgBox;",
         "(dllimport \"user32.dll\" stdcall \"long\" MessageBoxA [\"long\" \"String\" \"String\" \"long\"] as "
         "msgBox)\n"},
        {"dllimport kernel32 cdecl void* GetIt(unsigned int*,)",
         "(dllimport kernel32 cdecl \"void*\" GetIt [\"unsigned int*\"])\n"},
    };
    expect_trees(cases, sizeof cases / sizeof *cases);
}

struct ErrorCase {
    const char* source;
    // The complete text, including the \r\n that ends each message, so a second follow-up error
    // would also fail the case.
    const char* diagnostics;
};

TEST(Parser, Diagnostics) {
    const ErrorCase cases[] = {
        {"a = ;", "error: line 0: syntax error: invalid expression\r\n"},
        {"a = b c = d", "error: line 0: missing ;\r\n"},
        {"var f = function () {};", "error: line 0: syntax error: invalid variable initialization\r\n"},
        {"var ;", "error: line 0: syntax error: missing variable name\r\n"},
        {"var a,\n 1;", "error: line 1: syntax error: illegal identifier\r\n"},
        {"for (var a, b in o) ;", "error: line 0: syntax error: more than one variable declaration\r\n"},
        {"for (a.b in o) ;", "error: line 0: syntax error: illegal identifier\r\n"},
        {"for (a b) ;", "error: line 0: syntax error: missing ; after for-loop initializer\r\n"},
        {"switch (x) { default: a; default: b; }", "error: line 0: more than one switch default\r\n"},
        {"switch (x) { case 1 a; }", "error: line 0: syntax error: missing : after case label\r\n"},
        {"return }", "error: line 0: syntax error: invalid return\r\n"},
        {"return", "error: line 0: syntax error: invalid return\r\n"},
        {"try { }", "error: line 0: syntax error: missing catch or finally after try\r\n"},
        {"try {} catch e {}", "error: line 0: syntax error: missing ( before catch\r\n"},
        {"if a", "error: line 0: syntax error: missing ( before condition\r\n"},
        {"if (a b", "error: line 0: syntax error: missing ) after condition\r\n"},
        {"do a; until", "error: line 0: syntax error: missing while after do-loop body\r\n"},
        {"with (o)", "error: line 0: syntax error: invalid with block\r\n"},
        {"{ a;", "error: line 0: syntax error: missing } after block\r\n"},
        {"f(1 2)", "error: line 0: syntax error: missing ) after argument list\r\n"},
        {"x = [1 2]", "error: line 0: syntax error: missing ] after element list\r\n"},
        {"x = {a 1}", "error: line 0: syntax error: missing : after property id\r\n"},
        {"x = {+: 1}", "error: line 0: syntax error: invalid property id\r\n"},
        {"x = a ? b", "error: line 0: syntax error: missing : in conditional expression\r\n"},
        {"a.if", "error: line 0: syntax error: illegal identifier\r\n"},
        {"a[1", "error: line 0: syntax error: missing ] in index expression\r\n"},
        {"function (a {}", "error: line 0: syntax error: missing ) after formal parameters\r\n"},
        {"function f {}", "error: line 0: syntax error: missing ( before formal parameters\r\n"},
        {"function f() x", "error: line 0: syntax error: invalid function body\r\n"},
        {")", "error: line 0: syntax error: invalid statement\r\n"},
        {"throw ;", "error: line 0: syntax error: invalid throw\r\n"},
        {"L: }", "error: line 0: syntax error: invalid label\r\n"},
        {"// comment\nx = ;", "error: line 1: syntax error: invalid expression\r\n"},
        // Assignments need a name, member or element to store into.
        {"this = 1;", "error: line 0: syntax error: invalid assignment target\r\n"},
        {"f() = 1;", "error: line 0: syntax error: invalid assignment target\r\n"},
        {"1 = 2;", "error: line 0: syntax error: invalid assignment target\r\n"},
        {"f()++;", "error: line 0: syntax error: invalid assignment target\r\n"},
        {"++this;", "error: line 0: syntax error: invalid assignment target\r\n"},
        // declarations
        {"struct POINT", "error: line 0: syntax error: missing { after structure\r\n"},
        {"struct { unsigned float f; } S;", "error: line 0: syntax error: invalid structure member\r\n"},
        {"struct { Later l; } S;", "error: line 0: syntax error: invalid structure member\r\n"},
        {"struct { int a[0]; } S;", "error: line 0: syntax error: invalid structure member\r\n"},
        {"struct { int a; char a; } S;", "error: line 0: syntax error: structure member redefined\r\n"},
        {"struct { int a; };", "error: line 0: syntax error: structure must have a name\r\n"},
        {"struct { int a; } S; struct { int b; } S;", "error: line 0: syntax error: structure redefined\r\n"},
        {"dllimport 1 stdcall void f();", "error: line 0: syntax error: invalid dll name\r\n"},
        {"dllimport k thiscall void f();", "error: line 0: syntax error: invalid call type; a valid call type must be "
                                           "either stdcall, cdecl, pascal, or fastcall\r\n"},
        {"dllimport k stdcall thing f();", "error: line 0: syntax error: invalid return type\r\n"},
        {"dllimport k stdcall void 1();", "error: line 0: syntax error: invalid function name\r\n"},
        {"dllimport k stdcall void f;", "error: line 0: syntax error: missing ( after function name\r\n"},
        {"dllimport k stdcall void f(void);", "error: line 0: syntax error: invalid argument type\r\n"},
        {"dllimport k stdcall void f(int a b);", "error: line 0: syntax error: missing , after argument\r\n"},
        {"dllimport k stdcall void f() as 1;",
         "error: line 0: syntax error: invalid alias name of the imported function\r\n"},
    };
    for (const ErrorCase& c : cases) {
        FrontEnd fe(c.source);
        // The returned tree is ignored, because only the failure flag and the message matter for
        // bad input.
        fe.parse();
        EXPECT_TRUE(fe.failed) << c.source;
        EXPECT_EQ(fe.diagnostics(), c.diagnostics) << c.source;
    }
}

TEST(Parser, MissingSemicolonWarningsWithFlag20) {
    FrontEnd fe("a = 1\nb = 2\n", COMPILE_WARN_MISSING_SEMICOLON);
    fe.parse();
    EXPECT_FALSE(fe.failed);
    // Each warning names the line where the statement ended, not the line on which the next one
    // starts. The statements are still accepted, so failed stays false and the counter records
    // both insertions.
    EXPECT_EQ(fe.diagnostics(), "warning: line 0: missing ;\r\nwarning: line 1: missing ;\r\n");
    EXPECT_EQ(fe.ctx.auto_semicolons, 2);
}

TEST(Parser, DeepNestingIsACompileErrorNotACrash) {
    // Each opener drives a different kind of nesting: parentheses, array literals, blocks, unary
    // operators and if bodies. Nothing is ever closed, so the expected text also proves that the
    // depth limit is hit before the end of input is noticed, and that unwinding adds no errors
    // about missing brackets.
    for (const char* open : {"(", "[", "{", "-", "if(1)"}) {
        std::string source;
        // Deep enough that a recursive parser without a limit would risk exhausting the native
        // stack instead of reporting an error.
        for (int i = 0; i < 200000; i++) source += open;
        FrontEnd fe(source);
        fe.parse();
        EXPECT_TRUE(fe.failed) << open;
        EXPECT_EQ(fe.diagnostics(), "error: line 0: syntax error: program nested too deeply\r\n") << open;
    }
}

TEST(Parser, StructNamesAreKnownOnlyWithinOneCompilation) {
    FrontEnd first("struct { int a; } S;");
    first.parse();
    // The first FrontEnd is still alive here, so a table shared between compilations would report
    // the structure as redefined, as it does when both declarations stand in one source.
    FrontEnd second("struct { int a; } S;");
    second.parse();
    EXPECT_FALSE(second.failed);
}
