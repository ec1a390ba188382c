/*
 * Checks the lexer by running short sources through the FrontEnd fixture and comparing the printed
 * tokens, line numbers and diagnostics. Most tests are tables, with a new fixture for each row so
 * that no state leaks between them. Regular expressions are tested apart from the token loop: a
 * slash first arrives as an ordinary token, and a separate call then reads the rest of the
 * literal.
 */
#include <gtest/gtest.h>

#include "engine/compiler/lexer.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/tests/front_end_fixture.h"

struct LexCase {
    const char* source;
    const char* tokens;
};

TEST(Lexer, TokenTable) {
    // Some rows mark boundaries. 017 is octal 15, but 08 splits into 0 and 8 because 8 is no octal
    // digit. The largest signed 64-bit integer stays an integer and the next one becomes a double.
    // A character constant or stray byte is signed, so '\xff' gives -1 and byte C4 gives 196 - 256
    // = -60. \0101 takes all four digits and is A, like \101.
    const LexCase cases[] = {
        {"a===b", "name:a 190 name:b"},
        {"x>>>=1", "name:x 189 int:1"},
        {"a=-1", "name:a 61 45 int:1"},
        {"== != <= >= && || ++ -- *= /= %= += -= &= ^= |= <<= << >> >>> >>= >>>= === !==",
         "168 169 170 171 172 173 174 175 176 177 178 179 180 181 182 183 184 185 186 187 188 189 190 191"},
        {"( , . : ; = ? [ { } ~ ! % & * + - / < > ^ | #",
         "40 44 46 58 59 61 63 91 123 125 126 33 37 38 42 43 45 47 60 62 94 124 35"},
        {"0x 0xFFFFFFFFFFFFFFFFF 017 08 09", "int:0 int:-1 int:15 int:0 int:8 int:0 int:9"},
        {"0.5 0e3 .5 1. 1.5e2 2E-1", "dbl:0.5 dbl:0 dbl:0.5 dbl:1 dbl:150 dbl:0.2"},
        {"9223372036854775807 9223372036854775808 99999999999999999999",
         "int:9223372036854775807 dbl:9.22337e+18 dbl:1e+20"},
        {"#'A' #'\\n' #'\\xff' #x", "int:65 int:10 int:-1 35 name:x"},
        {"While while undefined struct dllimport as class", "name:While 147 192 193 194 195 151"},
        {"$a _b c9", "name:$a name:_b name:c9"},
        {"a /* x \n y */ b // c\n d #! e\n f", "name:a name:b name:d name:f"},
        {"a /* never closed", "name:a"},
        {"\"a\\101\\0101\\x41\\u0041\"", "str:aAAAA"},
        {"'\\u4E2D'", "str:\\u4E2D"},
        {"'a\\\nb' \"q\\tq\"", "str:ab str:q\\u0009q"},
        {"'a\\0b'", "str:a"},
        {"\xC4", "-60"},
    };
    for (const LexCase& c : cases) {
        FrontEnd fe(c.source);
        EXPECT_EQ(fe.tokens(), c.tokens) << c.source;
        EXPECT_FALSE(fe.failed) << c.source << "\n" << fe.diagnostics();
    }
}

TEST(Lexer, LinesCountFromZeroAcrossCommentsAndLiterals) {
    FrontEnd fe("a\n/*\n*/ b // x\nc 'x\\\ny' d");
    int lines[4];
    for (int& line : lines) line = parse_next_token(&fe.ctx).line;
    EXPECT_EQ(lines[0], 0);
    EXPECT_EQ(lines[1], 2);
    EXPECT_EQ(lines[2], 3);
    EXPECT_EQ(lines[3], 3);
    EXPECT_EQ(parse_next_token(&fe.ctx).line, 4);
    EXPECT_EQ(parse_next_token(&fe.ctx).kind, TOK_EOF);
    // Reading past the end keeps returning the end marker, so a caller may look again without
    // harm.
    EXPECT_EQ(parse_next_token(&fe.ctx).kind, TOK_EOF);
}

struct DiagnosticCase {
    const char* source;
    const char* diagnostics;
};

TEST(Lexer, ErrorsAndWarnings) {
    const DiagnosticCase cases[] = {
        {"1e", "error: line 0: invalid exponent part in a decimal literal\r\n"},
        {"1e+;", "error: line 0: invalid exponent part in a decimal literal\r\n"},
        {"#'ab'", "error: line 0: illegal character\r\n"},
        {"x;\n'abc\n\n", "error: line 1: unterminated string constant\r\n"},
        {"'\\x4g'", "error: line 0: illegal character '\\x4g'\r\n"},
        {"'\\u12G4'", "error: line 0: illegal unicode character '\\u12G4'\r\n"},
        {"'\\x4", "error: line 0: unterminated string constant\r\n"},
        {"'\\q'", "warning: line 0: unknown escape sequence '\\q'\r\n"},
    };
    for (const DiagnosticCase& c : cases) {
        FrontEnd fe(c.source);
        fe.tokens();
        EXPECT_EQ(fe.diagnostics(), c.diagnostics) << c.source;
    }
}

TEST(Lexer, LineTerminatorInStringWarnsOnlyWithItsFlag) {
    FrontEnd quiet("'a\nb\nc'");
    EXPECT_EQ(quiet.tokens(), "str:a\\u000Ab\\u000Ac");
    EXPECT_EQ(quiet.diagnostics(), "");
    FrontEnd loud("'a\nb\nc'", COMPILE_WARN_STRING_NEWLINE);
    loud.tokens();
    // The literal holds two line breaks but gives a single warning, at the line of the first.
    EXPECT_EQ(loud.diagnostics(), "warning: line 1: ECMAScript don't allow line terminators in string constants\r\n");
}

static std::string regex_text(const char* source, int* flags) {
    FrontEnd fe(source);
    // The slash must be consumed as a token first, because the regex reader starts with the
    // character after it.
    EXPECT_EQ(parse_next_token(&fe.ctx).kind, '/');
    const RegexLiteral* regex = lex_read_regex_literal(&fe.ctx);
    *flags = regex->flags;
    // The pattern and the flags are both copied out while the fixture still exists.
    return literal_ascii(&regex->pattern);
}

TEST(Lexer, RegularExpressionLiterals) {
    int flags;
    EXPECT_EQ(regex_text("/a\\/b/g", &flags), "a\\/b");
    EXPECT_EQ(flags, 1);
    // The repeated g changes nothing: g alone is 1, and g, i and m together are 7.
    EXPECT_EQ(regex_text("/x/gimg", &flags), "x");
    EXPECT_EQ(flags, 7);
    // Escapes reach the pattern compiler as escapes: a newline in a POSIX
    // pattern would split it into alternatives.
    EXPECT_EQ(regex_text("/a\\nb\\t\\d/", &flags), "a\\nb\\t\\d");
    // \x41 can become a plain A, but \x2E stays escaped, since a bare dot in a pattern would match
    // any character.
    EXPECT_EQ(regex_text("/\\x41\\x2E\\u4E2D\\cA/", &flags), "A\\x{002E}\\u4E2D\\cA");

    FrontEnd open("/abc");
    parse_next_token(&open.ctx);
    // The reader is called directly here, so the exception reaches the test instead of setting the
    // fixture's failed flag.
    EXPECT_THROW(lex_read_regex_literal(&open.ctx), CompileErrorRaised);
    EXPECT_EQ(open.diagnostics(), "error: line 0: unterminated regular expression constant\r\n");
}
