/*
 * Turns source text into tokens or a syntax tree and prints either as compact text that tests can
 * compare with a literal string. The constructor opens a stream over its own copy of the text and
 * sets up the compile context on it; tokens() and parse() then consume that stream, so a fixture
 * serves for one pass over its text. A compile error arrives as an exception, which both methods
 * turn into the failed flag, leaving the messages to diagnostics(). Trees are printed by
 * dump_node, which calls itself for children and dump_list for chains linked through next.
 */
#include "engine/compiler/tests/front_end_fixture.h"

#include <cstdio>

#include "engine/compiler/assembler.h"
#include "engine/compiler/lexer.h"
#include "engine/compiler/parser.h"

// The order matters: the stream is opened on the member copy, not on the caller's string, which
// may be a temporary. The context needs the stream, and the parser needs the context.
FrontEnd::FrontEnd(const std::string& text, uint32_t flags) : source(text) {
    stream = engine_stream_open_text(source.data(), source.size());
    compile_context_init(&ctx, stream, flags);
    parser_init(&ctx);
}

// Tears down in reverse order, so the context never outlives the stream it was given.
FrontEnd::~FrontEnd() {
    compile_context_free(&ctx);
    engine_stream_close(stream);
}

// The data pointer may be null when nothing was reported, and building a string from it would then
// be invalid.
std::string FrontEnd::diagnostics() const {
    return ctx.diagnostics.data ? std::string(ctx.diagnostics.data, ctx.diagnostics.length) : std::string();
}

std::string literal_ascii(const LiteralText* text) {
    std::string out;
    listing_literal_text(text, out);
    return out;
}

// Tokens with a value show a prefix and the value; the rest show their kind as a number, which for
// a single character is its code, so '=' gives 61. %g keeps six significant digits, so large
// doubles appear rounded.
static std::string token_text(const Token& t) {
    char buf[64];
    switch (t.kind) {
    case TOK_INTEGER: snprintf(buf, sizeof buf, "int:%lld", (long long)t.integer); return buf;
    case TOK_DOUBLE: snprintf(buf, sizeof buf, "dbl:%g", t.number); return buf;
    case TOK_STRING: return "str:" + literal_ascii(t.string);
    case TOK_NAME: return std::string("name:") + t.name;
    default: return std::to_string(t.kind);
    }
}

// Joins the tokens with single spaces and leaves out the end marker. After an error the tokens
// read so far are still returned, so check failed as well.
std::string FrontEnd::tokens() {
    std::string out;
    try {
        for (;;) {
            Token t = parse_next_token(&ctx);
            if (t.kind == TOK_EOF) break;
            if (!out.empty()) out += ' ';
            out += token_text(t);
        }
    } catch (CompileErrorRaised&) {
        failed = true;
    }
    return out;
}

std::string dump_list(const SyntaxNode* first) {
    std::string out;
    for (const SyntaxNode* n = first; n; n = n->next) {
        if (!out.empty()) out += ' ';
        out += dump_node(n);
    }
    return "[" + out + "]";
}

// Prints a child with its leading space, or a dash when it is absent. The dash keeps positions
// fixed: an if without an else ends in " -" instead of losing a field.
static std::string kid(const SyntaxNode* n) { return n ? " " + dump_node(n) : std::string(" -"); }

// The meaning of a, b, c and the other fields depends on the node's kind, so each case must read
// the fields as the parser filled them for that kind.
std::string dump_node(const SyntaxNode* n) {
    if (!n) return "-";
    char buf[64];
    switch (n->kind) {
    case NODE_COMMA: return "(," + kid(n->a) + kid(n->b) + ")";
    case NODE_ASSIGN: return "(=" + std::to_string(n->op) + kid(n->a) + kid(n->b) + ")";
    case NODE_CONDITIONAL: return "(?" + kid(n->a) + kid(n->b) + kid(n->c) + ")";
    case NODE_LOGICAL:
    case NODE_BITWISE:
    case NODE_EQUALITY:
    case NODE_RELATIONAL:
    case NODE_SHIFT:
    case NODE_MULTIPLICATIVE:
    // These kinds share one form, so the text tells operators apart by number but does not show
    // which kind of node holds them.
    case NODE_ADDITIVE: return "(op" + std::to_string(n->op) + kid(n->a) + kid(n->b) + ")";
    case NODE_THIS: return "this";
    case NODE_NULL: return "null";
    case NODE_TRUE: return "true";
    case NODE_FALSE: return "false";
    case NODE_UNDEFINED: return "undefined";
    case NODE_NAME: return n->name;
    // The trailing d separates the double 1, printed as 1d, from the integer 1.
    case NODE_DOUBLE: snprintf(buf, sizeof buf, "%gd", n->number); return buf;
    case NODE_INTEGER: return std::to_string(n->integer);
    case NODE_STRING: return "\"" + literal_ascii(n->text) + "\"";
    // The stored count is printed beside the list itself, so a disagreement between the two is
    // visible. A call of f without arguments gives (call f 0 []).
    case NODE_CALL: return "(call" + kid(n->a) + " " + std::to_string(n->count) + " " + dump_list(n->b) + ")";
    case NODE_MEMBER: return "(." + kid(n->a) + " " + n->name + ")";
    case NODE_INDEX: return "([]" + kid(n->a) + kid(n->b) + ")";
    case NODE_NEW: return "(new" + kid(n->a) + " " + std::to_string(n->count) + " " + dump_list(n->b) + ")";
    case NODE_POSTFIX: return "(post" + std::to_string(n->op) + kid(n->a) + ")";
    case NODE_UNARY: return "(pre" + std::to_string(n->op) + kid(n->a) + ")";
    case NODE_REGEX: return "/" + literal_ascii(&n->regex->pattern) + "/" + std::to_string(n->regex->flags);
    case NODE_ARRAY: return "(array " + std::to_string(n->count) + " " + dump_list(n->a) + ")";
    // A property's op says which field holds its key: integer, text or, failing those, name. The
    // value is in a, so {a: 1} gives (object 1 a:1).
    case NODE_OBJECT: {
        std::string out = "(object " + std::to_string(n->count);
        for (const SyntaxNode* p = n->a; p; p = p->next) {
            out += " ";
            if (p->op == TOK_INTEGER)
                out += std::to_string(p->integer);
            else if (p->op == TOK_STRING)
                out += "\"" + literal_ascii(p->text) + "\"";
            else
                out += p->name;
            out += ":" + dump_node(p->a);
        }
        return out + ")";
    }
    case NODE_BLOCK: return "(block " + dump_list(n->a) + ")";
    case NODE_NESTED_FUNCTION: return std::string("(nested ") + n->name + " " + n->name2 + " " + n->name3 + ")";
    // A declaration without an initialiser prints just its name: var a = 1, b gives (var a=1 b),
    // with @top after var when the flag is set.
    case NODE_VAR: {
        std::string out = "(var" + std::string(n->flag ? "@top" : "");
        for (const SyntaxNode* d = n->a; d; d = d->next)
            out += std::string(" ") + d->name + (d->a ? "=" + dump_node(d->a) : "");
        return out + ")";
    }
    case NODE_EMPTY: return "empty";
    case NODE_EXPRESSION_STATEMENT: return "(expr" + kid(n->a) + ")";
    case NODE_IF: return "(if" + kid(n->a) + kid(n->b) + kid(n->c) + ")";
    case NODE_WHILE: return "(while" + kid(n->a) + kid(n->b) + ")";
    // Field b is printed before a, the reverse of the while form.
    case NODE_DO: return "(do" + kid(n->b) + kid(n->a) + ")";
    case NODE_FOR: {
        std::string decls;
        for (const SyntaxNode* d = n->a; d; d = d->next)
            decls += std::string(" ") + d->name + (d->a ? "=" + dump_node(d->a) : "");
        // Declarations in a take precedence over the expression in b, and only one of them is
        // printed. A loop with an empty head still shows three dashes before its body.
        return "(for" + (n->a ? " (var" + decls + ")" : kid(n->b)) + kid(n->c) + kid(n->d) + kid(n->e) + ")";
    }
    case NODE_FOR_IN:
        return "(for-in" + (n->a ? std::string(" var ") + n->a->name : kid(n->b)) + kid(n->c) + kid(n->d) + ")";
    case NODE_CONTINUE: return std::string("(continue") + (n->name ? std::string(" ") + n->name : "") + ")";
    case NODE_BREAK: return std::string("(break") + (n->name ? std::string(" ") + n->name : "") + ")";
    // A missing value is left out here rather than shown as a dash, so a bare return gives
    // (return).
    case NODE_RETURN: return "(return" + (n->a ? kid(n->a) : "") + ")";
    case NODE_WITH: return "(with" + kid(n->a) + kid(n->b) + ")";
    case NODE_THROW: return "(throw" + kid(n->a) + ")";
    // Catch clauses are chained from b, and each prints a dash for a missing a or b. The finally
    // part appears only when there is one.
    case NODE_TRY: {
        std::string out = "(try" + kid(n->a);
        for (const SyntaxNode* c = n->b; c; c = c->next)
            out += std::string(" (catch ") + c->name + kid(c->a) + kid(c->b) + ")";
        if (n->c) out += " (finally" + kid(n->c) + ")";
        return out + ")";
    }
    case NODE_SWITCH: {
        std::string out = "(switch" + kid(n->a);
        // A clause with no expression in a is the default one; its position among the cases is
        // kept.
        for (const SyntaxNode* c = n->b; c; c = c->next)
            out += " (" + (c->a ? "case " + dump_node(c->a) : "default") + " " + dump_list(c->b) + ")";
        return out + ")";
    }
    case NODE_LABEL: return std::string("(label ") + n->name + kid(n->a) + ")";
    case NODE_DLLIMPORT: {
        std::string out = "(dllimport" + kid(n->a) + " " + n->name3 + kid(n->b) + " " + n->name + " " + dump_list(n->c);
        if (n->name2) out += std::string(" as ") + n->name2;
        return out + ")";
    }
    case NODE_FUNCTION: {
        std::string params;
        for (const SyntaxNode* p = n->a; p; p = p->next) params += std::string(params.empty() ? "" : ",") + p->name;
        // The comparison is between pointers, not letters: name2 is shown after a slash when it is
        // not the very same string as name. With both the same, a function f of a and b starts
        // (function f(a,b).
        return std::string("(function ") + n->name + (n->name2 != n->name ? std::string("/") + n->name2 : "") + "(" +
               params + ")" + (n->flag ? " uses-arguments " : " ") + dump_list(n->b) + ")";
    }
    default: return "?" + std::to_string(n->kind);
    }
}

// Prints one line per node, all functions first and then the top-level statements, so the output
// does not follow source order when the two are mixed. An error discards the tree and returns an
// empty string.
std::string FrontEnd::parse() {
    try {
        parse_program(&ctx);
    } catch (CompileErrorRaised&) {
        failed = true;
        return "";
    }
    std::string out;
    for (const SyntaxNode* f = ctx.functions; f; f = f->next) out += dump_node(f) + "\n";
    for (const SyntaxNode* s = ctx.statements; s; s = s->next) out += dump_node(s) + "\n";
    return out;
}
