// The lexer. Line numbers count from 0 and advance at every line feed the
// lexer consumes: between tokens, in comments, in literals and in line
// continuations.
#include "engine/compiler/lexer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/vm/ansi.h"

// ---- keywords ----

const Keyword keyword_table[] = {
    {"break", KW_BREAK},       {"continue", KW_CONTINUE},   {"delete", KW_DELETE},   {"else", KW_ELSE},
    {"for", KW_FOR},           {"function", KW_FUNCTION},   {"if", KW_IF},           {"in", KW_IN},
    {"new", KW_NEW},           {"return", KW_RETURN},       {"this", KW_THIS},       {"typeof", KW_TYPEOF},
    {"var", KW_VAR},           {"void", KW_VOID},           {"while", KW_WHILE},     {"with", KW_WITH},
    {"case", KW_CASE},         {"catch", KW_CATCH},         {"class", KW_CLASS},     {"const", KW_CONST},
    {"debugger", KW_DEBUGGER}, {"default", KW_DEFAULT},     {"do", KW_DO},           {"enum", KW_ENUM},
    {"export", KW_EXPORT},     {"extends", KW_EXTENDS},     {"finally", KW_FINALLY}, {"import", KW_IMPORT},
    {"super", KW_SUPER},       {"switch", KW_SWITCH},       {"throw", KW_THROW},     {"try", KW_TRY},
    {"null", KW_NULL},         {"true", KW_TRUE},           {"false", KW_FALSE},     {"undefined", KW_UNDEFINED},
    {"struct", KW_STRUCT},     {"dllimport", KW_DLLIMPORT}, {"as", KW_AS},           {nullptr, TOK_EOF},
};

// Returns TOK_EOF for a word that is no keyword. The word needs no terminator, since its length is
// compared before its bytes. A new keyword outside 2 to 9 letters, or with a first letter after
// 'w', would need the guard below widened too.
int keyword_lookup(const char* word, size_t length) {
    // Keywords are 2 to 9 lower-case letters; a linear scan of the few with
    // the same first letter and length is cheaper than hashing.
    if (length < 2 || length > 9 || word[0] < 'a' || word[0] > 'w') return TOK_EOF;
    for (const Keyword* k = keyword_table; k->word; k++)
        if (k->word[0] == word[0] && strlen(k->word) == length && memcmp(k->word, word, length) == 0) return k->token;
    return TOK_EOF;
}

// ---- bytes ----

static int next_byte(CompileContext* ctx) { return engine_stream_get(ctx->source); }

// The end of input reads as byte 0 and is pushed back like any other byte, so the next reader
// meets it again. Pushing back does not touch the line count, so a line feed must be counted only
// by the code that finally consumes it.
static void push_back(CompileContext* ctx, int byte) {
    if (!engine_stream_unget(ctx->source, byte)) throw std::bad_alloc();
}

// Works on a bare stream, for use without a compile context, and leaves the read position
// unchanged.
int lex_peek_char(EngineStream* stream) {
    int byte = engine_stream_get(stream);
    engine_stream_unget(stream, byte);
    return byte;
}

static int peek_byte(CompileContext* ctx) {
    int byte = next_byte(ctx);
    push_back(ctx, byte);
    return byte;
}

// Consumes the byte when it is the expected one.
static bool take_byte(CompileContext* ctx, int expected) {
    int byte = next_byte(ctx);
    if (byte == expected) return true;
    push_back(ctx, byte);
    return false;
}

// Only ASCII letters, '$' and '_' qualify; bytes above 127 cannot be part of a name.
static bool is_ident_start(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_'; }
static bool is_ident_part(int c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
// The range 9 to 13 includes the line feed, so callers that count lines must test for '\n' first.
static bool is_blank(int c) { return (c >= 9 && c <= 13) || c == 32; }
static bool is_digit(int c) { return c >= '0' && c <= '9'; }
static bool is_octal(int c) { return c >= '0' && c <= '7'; }
static bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a byte that passed is_hex: 'a' is 97 - 87 = 10 and 'A' is 65 - 55 = 10.
static int hex_value(int c) { return is_digit(c) ? c - 48 : (c >= 'a' ? c - 87 : c - 55); }

// The count lives on the source stream, and the lexer's messages read it there; syntax_error
// reports ctx->line instead.
static void new_line(CompileContext* ctx) { ctx->source->line++; }

// ---- literal text: source bytes go through the ANSI code page; \u escapes
// add whole UTF-16 units ----

struct LiteralBuilder {
    // Bytes gather here so that a run is converted in one call, which matters where a code page
    // uses two bytes for one character.
    std::string bytes; // not yet converted
    std::vector<char16_t> units;

    void add_byte(int byte) { bytes += (char)byte; }
    void add_text(const char* text) { bytes += text; }
    void flush() {
        if (bytes.empty()) return;
        size_t at = units.size();
        units.resize(at + bytes.size());
        // Room for one unit per byte is made first, then the vector shrinks to the count the
        // conversion returned.
        units.resize(at + ansi_to_utf16(bytes.data(), bytes.size(), units.data() + at, bytes.size()));
        bytes.clear();
    }
    void add_unit(char16_t unit) {
        flush();
        units.push_back(unit);
    }
    // Copies the text into the arena, so it outlives the builder. With end_at_nul the text stops
    // before its first zero unit: ab\0cd yields length 2.
    LiteralText* finish(CompileContext* ctx, bool end_at_nul) {
        flush();
        size_t length = units.size();
        if (end_at_nul)
            for (size_t i = 0; i < length; i++)
                if (units[i] == 0) length = i;
        // Shortening the length to i also ends the loop above, so the first zero unit decides.
        LiteralText* text = arena_new<LiteralText>(&ctx->arena);
        char16_t* copy = arena_array<char16_t>(&ctx->arena, length + 1);
        if (length) memcpy(copy, units.data(), length * sizeof(char16_t));
        text->units = copy;
        text->length = length;
        return text;
    }
};

// ---- escapes ----

struct EscapeResult {
    int value;
    bool is_unit; // a \u escape: a whole UTF-16 unit, not a byte
};

// Reports the line where the literal began, because by now the scan has run to the end of input.
// It does not return, as compile_error throws.
[[noreturn]] static void unterminated(CompileContext* ctx, const char* kind, int start_line) {
    compile_error(ctx, start_line, "unterminated %s constant", kind);
}

// Reads all the digits before judging them, so that the message can quote the whole escape and an
// end of input among them counts as an unterminated literal. For \x41 the value is 4 * 16 + 1 =
// 65. The buffer limits digits to 4.
static int escape_hex(CompileContext* ctx, const char* kind, int start_line, int letter, int digits) {
    int bytes[4];
    for (int i = 0; i < digits; i++) {
        bytes[i] = next_byte(ctx);
        if (bytes[i] == 0) unterminated(ctx, kind, start_line);
    }
    int value = 0;
    for (int i = 0; i < digits; i++) {
        if (!is_hex(bytes[i])) {
            if (letter == 'x')
                compile_error(ctx, ctx->source->line, "illegal character '%s%c%c'", "\\x", bytes[0], bytes[1]);
            compile_error(ctx, ctx->source->line, "illegal unicode character '%s%c%c%c%c'", "\\u", bytes[0], bytes[1],
                          bytes[2], bytes[3]);
        }
        value = value * 16 + hex_value(bytes[i]);
    }
    return value;
}

static int escape_octal(CompileContext* ctx, int first) {
    // A leading zero does not use up one of the three digits: \101 and \0101 both give 65. The
    // value wraps at 8 bits, so \777 (511) becomes 255.
    int more = first == '0' ? 3 : 2;
    uint8_t value = (uint8_t)(first - '0');
    for (int i = 0; i < more; i++) {
        int c = next_byte(ctx);
        if (!is_octal(c)) {
            // The byte that ends the escape belongs to the literal, and may be its closing quote
            // or the end of input, so the caller must see it.
            push_back(ctx, c);
            break;
        }
        value = (uint8_t)(value * 8 + (c - '0'));
    }
    return value;
}

// The escape after a backslash; `c` is the byte after the backslash.
static EscapeResult read_escape(CompileContext* ctx, int c, const char* kind, int start_line) {
    switch (c) {
    case 0: unterminated(ctx, kind, start_line);
    case 'a': return {7, false};
    case 'b': return {8, false};
    case 'f': return {12, false};
    case 'n': return {10, false};
    case 'r': return {13, false};
    case 't': return {9, false};
    case 'v': return {11, false};
    case '"':
    case '\'':
    case '?':
    case '\\': return {c, false};
    case 'x': return {escape_hex(ctx, kind, start_line, 'x', 2), false};
    case 'u': return {escape_hex(ctx, kind, start_line, 'u', 4), true};
    default:
        if (is_octal(c)) return {escape_octal(ctx, c), false};
        compile_warning(ctx, ctx->source->line, "unknown escape sequence '%c%c'", '\\', c);
        return {c, false};
    }
}

// ---- literals ----

static Token string_literal(CompileContext* ctx, int quote, Token token) {
    static const char kind[] = "string";
    // Kept because line feeds inside the literal advance the current line, while an unterminated
    // literal is reported where it started.
    int start_line = ctx->source->line;
    bool warned = false;
    LiteralBuilder text;
    for (;;) {
        int c = next_byte(ctx);
        if (c == quote) break;
        if (c == 0) unterminated(ctx, kind, start_line);
        // A bare line feed is accepted and stays in the text; the optional warning is given once
        // per literal. After a backslash, the line feed is counted but adds nothing.
        if (c == '\n') {
            new_line(ctx);
            if ((ctx->flags & COMPILE_WARN_STRING_NEWLINE) && !warned) {
                compile_warning(ctx, ctx->source->line, "ECMAScript don't allow line terminators in %s constants",
                                kind);
                warned = true;
            }
            text.add_byte(c);
        } else if (c == '\\') {
            int e = next_byte(ctx);
            if (e == '\n') {
                new_line(ctx); // line continuation
                continue;
            }
            EscapeResult r = read_escape(ctx, e, kind, start_line);
            if (r.is_unit)
                text.add_unit((char16_t)r.value);
            else
                text.add_byte(r.value);
        } else {
            text.add_byte(c);
        }
    }
    token.kind = TOK_STRING;
    // The text ends at the first zero unit, whether it came from an escape or not.
    token.string = text.finish(ctx, true);
    return token;
}

static Token character_literal(CompileContext* ctx, Token token) {
    int c = next_byte(ctx);
    EscapeResult r = {c, false};
    if (c == '\\')
        r = read_escape(ctx, next_byte(ctx), "character", ctx->source->line);
    else if (c == 0)
        compile_error(ctx, ctx->source->line, "illegal character");
    if (next_byte(ctx) != '\'') compile_error(ctx, ctx->source->line, "illegal character");
    token.kind = TOK_INTEGER;
    // A byte is taken as signed; a \u escape keeps its whole unit.
    token.integer = r.is_unit ? r.value : (int8_t)(uint8_t)r.value;
    return token;
}

// 0x... hexadecimal or 0... octal; unsigned 64-bit arithmetic that wraps.
static Token radix_literal(CompileContext* ctx, Token token) {
    uint64_t value = 0;
    int c = next_byte(ctx);
    if (c == 'x' || c == 'X') {
        while (is_hex(c = next_byte(ctx))) value = value * 16 + hex_value(c);
    } else {
        while (is_octal(c)) {
            value = value * 8 + (c - '0');
            c = next_byte(ctx);
        }
    }
    push_back(ctx, c);
    token.kind = TOK_INTEGER;
    token.integer = (int64_t)value;
    return token;
}

// The returned byte, the first that is no digit, is already consumed; the caller must examine it
// or push it back.
static int collect_digits(CompileContext* ctx, std::string& text) {
    int c;
    while (is_digit(c = next_byte(ctx))) text += (char)c;
    return c;
}

// Gathers the spelling first and picks the type afterwards. A point or an exponent makes the value
// a double even when it is whole, so 1e3 is the double 1000.
static Token decimal_literal(CompileContext* ctx, int first, Token token) {
    std::string text(1, (char)first);
    bool fraction = first == '.';
    int c = collect_digits(ctx, text);
    if (!fraction && c == '.') {
        text += '.';
        fraction = true;
        c = collect_digits(ctx, text);
    }
    if (c == 'e' || c == 'E') {
        text += (char)c;
        fraction = true;
        c = next_byte(ctx);
        if (c == '+' || c == '-') {
            text += (char)c;
            c = next_byte(ctx);
        }
        // An exponent without digits, as in 1e+, is an error here and is not split into a number
        // and a name.
        if (!is_digit(c)) compile_error(ctx, ctx->source->line, "invalid exponent part in a decimal literal");
        text += (char)c;
        c = collect_digits(ctx, text);
    }
    push_back(ctx, c);

    if (!fraction) {
        uint64_t value = 0;
        bool too_big = false;
        for (char d : text) {
            // Tested before multiplying: a value up to 922337203685477580 times ten plus a digit
            // still fits in 64 unsigned bits, so the test after it sees the true result. Later
            // digits may wrap, but too_big stays set. 9223372036854775807 remains an integer; one
            // more becomes a double.
            if (value > (UINT64_C(1) << 63) / 10) too_big = true;
            value = value * 10 + (uint64_t)(d - '0');
            if (value >= (UINT64_C(1) << 63)) too_big = true;
        }
        if (!too_big) {
            token.kind = TOK_INTEGER;
            token.integer = (int64_t)value;
            return token;
        }
    }
    token.kind = TOK_DOUBLE;
    token.number = strtod(text.c_str(), nullptr);
    return token;
}

static Token name_or_keyword(CompileContext* ctx, int first, Token token) {
    std::string text(1, (char)first);
    int c;
    while (is_ident_part(c = next_byte(ctx))) text += (char)c;
    push_back(ctx, c);
    // The match is on the whole word and its exact case, so "format" and "For" are names. Only
    // names are copied to the arena.
    int keyword = keyword_lookup(text.data(), text.size());
    if (keyword != TOK_EOF) {
        token.kind = keyword;
        return token;
    }
    token.kind = TOK_NAME;
    token.name = arena_strndup(&ctx->arena, text.data(), text.size());
    return token;
}

// ---- operators: longest match first ----

static int operator_token(CompileContext* ctx, int c) {
    switch (c) {
    case '=':
        if (take_byte(ctx, '=')) return take_byte(ctx, '=') ? OP_TOK_STRICT_EQ : OP_TOK_EQ;
        return 0;
    case '!':
        if (take_byte(ctx, '=')) return take_byte(ctx, '=') ? OP_TOK_STRICT_NE : OP_TOK_NE;
        return 0;
    case '<':
        if (take_byte(ctx, '=')) return OP_TOK_LE;
        if (take_byte(ctx, '<')) return take_byte(ctx, '=') ? OP_TOK_SHL_ASSIGN : OP_TOK_SHL;
        return 0;
    case '>':
        if (take_byte(ctx, '=')) return OP_TOK_GE;
        // Shifts grow one byte at a time: >>= is tried before a third '>', and >>>= is reached
        // only after it. A lone '>' returns 0 with the following byte put back.
        if (!take_byte(ctx, '>')) return 0;
        if (take_byte(ctx, '=')) return OP_TOK_SHR_ASSIGN;
        if (take_byte(ctx, '>')) return take_byte(ctx, '=') ? OP_TOK_USHR_ASSIGN : OP_TOK_USHR;
        return OP_TOK_SHR;
    case '&':
        if (take_byte(ctx, '&')) return OP_TOK_AND;
        return take_byte(ctx, '=') ? OP_TOK_AND_ASSIGN : 0;
    case '|':
        if (take_byte(ctx, '|')) return OP_TOK_OR;
        return take_byte(ctx, '=') ? OP_TOK_OR_ASSIGN : 0;
    case '+':
        if (take_byte(ctx, '+')) return OP_TOK_INC;
        return take_byte(ctx, '=') ? OP_TOK_ADD_ASSIGN : 0;
    case '-':
        if (take_byte(ctx, '-')) return OP_TOK_DEC;
        return take_byte(ctx, '=') ? OP_TOK_SUB_ASSIGN : 0;
    case '*': return take_byte(ctx, '=') ? OP_TOK_MUL_ASSIGN : 0;
    case '/': return take_byte(ctx, '=') ? OP_TOK_DIV_ASSIGN : 0;
    case '%': return take_byte(ctx, '=') ? OP_TOK_MOD_ASSIGN : 0;
    case '^': return take_byte(ctx, '=') ? OP_TOK_XOR_ASSIGN : 0;
    default: return 0;
    }
}

// ---- the main scan ----

static void skip_block_comment(CompileContext* ctx) {
    int c = next_byte(ctx);
    while (c != 0) {
        if (c == '\n') new_line(ctx);
        if (c == '*') {
            c = next_byte(ctx);
            if (c == '/') return;
            continue;
        }
        c = next_byte(ctx);
    }
    push_back(ctx, 0); // unclosed: ends at the end of input
}

// Skips to the line feed, which is left for the blank handling.
static void skip_line_comment(CompileContext* ctx) {
    int c;
    while ((c = next_byte(ctx)) != 0 && c != '\n') {
    }
    // Leaving the line feed unread lets the caller's loop count it exactly once. An end of input
    // is put back in the same way.
    push_back(ctx, c);
}

// The first byte of the next token, after blanks and comments.
static int skip_blanks_and_comments(CompileContext* ctx) {
    int c = next_byte(ctx);
    while (c != 0) {
        if (c == '\n')
            new_line(ctx);
        else if (is_blank(c)) {
        } else if (c == '/' && take_byte(ctx, '*'))
            skip_block_comment(ctx);
        else if ((c == '/' && take_byte(ctx, '/')) || (c == '#' && take_byte(ctx, '!')))
            skip_line_comment(ctx);
        else
            return c;
        c = next_byte(ctx);
    }
    return 0;
}

Token lex_next_token(CompileContext* ctx) {
    Token token{};
    int c = skip_blanks_and_comments(ctx);
    // Taken after the blanks and before the token is read, so a string that spans several lines
    // carries the line of its opening quote.
    token.line = ctx->source->line;
    if (c == 0) {
        push_back(ctx, 0); // TOK_EOF again on every later call
        token.kind = TOK_EOF;
        return token;
    }
    if (c == '"' || c == '\'') return string_literal(ctx, c, token);
    if (int op = operator_token(ctx, c)) {
        token.kind = op;
        return token;
    }
    if (is_ident_start(c)) return name_or_keyword(ctx, c, token);
    if (c == '#' && take_byte(ctx, '\'')) return character_literal(ctx, token);
    if (c == '0') {
        // A zero before a point or exponent starts a decimal number, as in 0.5 or 0e1; any other
        // number with a leading zero is hexadecimal, octal or plain 0.
        int after = peek_byte(ctx);
        if (after != '.' && after != 'e' && after != 'E') return radix_literal(ctx, token);
    }
    // The peek separates .5, a number, from a point that stands alone and becomes its own token.
    if (is_digit(c) || (c == '.' && is_digit(peek_byte(ctx)))) return decimal_literal(ctx, c, token);
    // Any remaining byte is its own token kind, taken as signed: ';' gives 59, while byte 0xE9
    // gives -23.
    token.kind = (int8_t)(uint8_t)c;
    return token;
}

// ---- regular-expression literals ----

// A decoded escape that the pattern compiler sees as the character itself
// when that is safe, else as a \x{...} escape.
static void add_pattern_unit(LiteralBuilder& pattern, EscapeResult r) {
    int unit = r.value;
    // The range test comes first because strchr would also match its own terminator for unit 0.
    // \x41 passes as 'A', but \x2E must become \x{002E}, or the decoded point would match any
    // character.
    if (unit >= 0x20 && unit != 0x7F && (unit >= 0x80 || !strchr(".[]{}()\\*+?|^$/-", unit))) {
        if (r.is_unit)
            pattern.add_unit((char16_t)unit);
        else
            pattern.add_byte(unit); // a byte of the code page, like the source bytes
        return;
    }
    char escape[16];
    snprintf(escape, sizeof escape, "\\x{%04X}", unit);
    pattern.add_text(escape);
}

// Expects the opening slash to be consumed already. The result and its text live in the compile's
// arena.
const RegexLiteral* lex_read_regex_literal(CompileContext* ctx) {
    static const char kind[] = "regular expression";
    int start_line = ctx->source->line;
    LiteralBuilder pattern;
    for (;;) {
        int c = next_byte(ctx);
        if (c == '/') break;
        if (c == 0) unterminated(ctx, kind, start_line);
        if (c == '\n') new_line(ctx);
        if (c != '\\') {
            pattern.add_byte(c);
            continue;
        }
        int e = next_byte(ctx);
        if (e == '\n') {
            new_line(ctx);
        } else if (e == 0) {
            unterminated(ctx, kind, start_line);
        } else if (e == '0' || e == 'u' || e == 'x') {
            EscapeResult r = read_escape(ctx, e, kind, start_line);
            add_pattern_unit(pattern, r);
        } else if (e == 'c') {
            // The byte after \c is taken along unexamined, so a slash or backslash there neither
            // ends the literal nor starts another escape.
            int control = next_byte(ctx);
            if (control == 0) unterminated(ctx, kind, start_line);
            pattern.add_byte('\\');
            pattern.add_byte('c');
            pattern.add_byte(control);
        } else {
            // \n, \t, \/, \\ and the rest reach the pattern compiler as written.
            pattern.add_byte('\\');
            pattern.add_byte(e);
        }
    }
    RegexLiteral* regex = arena_new<RegexLiteral>(&ctx->arena);
    for (;;) {
        int c = next_byte(ctx);
        if (c == 'g')
            regex->flags |= REGEX_GLOBAL;
        else if (c == 'i')
            regex->flags |= REGEX_IGNORE_CASE;
        else if (c == 'm')
            regex->flags |= REGEX_MULTILINE;
        else {
            // Flags may come in any order and repeat without effect. The first other byte starts
            // the next token, so it goes back.
            push_back(ctx, c);
            break;
        }
    }
    // Unlike a string, the pattern is not cut at a zero unit.
    regex->pattern = *pattern.finish(ctx, false);
    return regex;
}
