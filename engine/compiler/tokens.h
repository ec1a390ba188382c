// Token numbers of the lexer. Single characters are their own byte value
// (0..127); the numbers from 128 are fixed because stored syntax nodes and
// the code generator compare operator tokens directly.
#pragma once

#include <cstddef>
#include <cstdint>

enum TokenKind : int {
    TOK_EOF = 128,
    TOK_INTEGER = 129, // integer or character literal
    TOK_DOUBLE = 130,
    TOK_STRING = 131,
    TOK_NAME = 132,

    // keywords
    KW_BREAK = 133,
    KW_CONTINUE,
    KW_DELETE,
    KW_ELSE,
    KW_FOR,
    KW_FUNCTION,
    KW_IF,
    KW_IN,
    KW_NEW,
    KW_RETURN,
    KW_THIS,
    KW_TYPEOF,
    KW_VAR,
    KW_VOID,
    KW_WHILE,
    KW_WITH,
    KW_CASE,
    KW_CATCH,
    KW_CLASS,
    KW_CONST,
    KW_DEBUGGER,
    KW_DEFAULT,
    KW_DO,
    KW_ENUM,
    KW_EXPORT,
    KW_EXTENDS,
    KW_FINALLY,
    KW_IMPORT,
    KW_SUPER,
    KW_SWITCH,
    KW_THROW,
    KW_TRY,
    KW_NULL,
    KW_TRUE,
    KW_FALSE, // 165..167

    // operators of two to four characters
    OP_TOK_EQ = 168,    // ==
    OP_TOK_NE,          // !=
    OP_TOK_LE,          // <=
    OP_TOK_GE,          // >=
    OP_TOK_AND,         // &&
    OP_TOK_OR,          // ||
    OP_TOK_INC,         // ++
    OP_TOK_DEC,         // --
    OP_TOK_MUL_ASSIGN,  // *=  176
    OP_TOK_DIV_ASSIGN,  // /=
    OP_TOK_MOD_ASSIGN,  // %=
    OP_TOK_ADD_ASSIGN,  // +=
    OP_TOK_SUB_ASSIGN,  // -=  180
    OP_TOK_AND_ASSIGN,  // &=
    OP_TOK_XOR_ASSIGN,  // ^=
    OP_TOK_OR_ASSIGN,   // |=
    OP_TOK_SHL_ASSIGN,  // <<= 184
    OP_TOK_SHL,         // <<
    OP_TOK_SHR,         // >>
    OP_TOK_USHR,        // >>>
    OP_TOK_SHR_ASSIGN,  // >>= 188
    OP_TOK_USHR_ASSIGN, // >>>=
    OP_TOK_STRICT_EQ,   // ===
    OP_TOK_STRICT_NE,   // !== 191

    KW_UNDEFINED = 192,
    KW_STRUCT,
    KW_DLLIMPORT,
    KW_AS, // 192..195
};

// UTF-16 text of a string or pattern literal.
struct LiteralText {
    const char16_t* units;
    size_t length;
};

// A regular-expression literal: the pattern and the flag word.
enum { REGEX_GLOBAL = 1, REGEX_IGNORE_CASE = 2, REGEX_MULTILINE = 4 };
struct RegexLiteral {
    LiteralText pattern;
    int flags;
};

struct Token {
    int kind;
    int line;
    union {
        int64_t integer;           // TOK_INTEGER
        double number;             // TOK_DOUBLE
        const char* name;          // TOK_NAME
        const LiteralText* string; // TOK_STRING
    };
};

// The keyword table in its fixed order, ended by {nullptr, TOK_EOF}.
struct Keyword {
    const char* word;
    int token;
};
extern const Keyword keyword_table[];

// The token of a keyword, or TOK_EOF (128) when the word is no keyword.
// Case-sensitive.
int keyword_lookup(const char* word, size_t length);
