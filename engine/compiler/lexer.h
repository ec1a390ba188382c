// The lexer: Zelph Script source bytes (system ANSI code page) to tokens, one
// token at a time on the parser's demand.
#pragma once

#include "engine/compiler/compile_context.h"

// Reads the next token from the context's source stream. At the end of input
// it answers TOK_EOF, again on every later call.
Token lex_next_token(CompileContext* ctx);

// Reads a regular-expression literal; the parser has just consumed its
// opening '/'. Escapes reach the pattern compiler as escapes.
const RegexLiteral* lex_read_regex_literal(CompileContext* ctx);

// The next byte without consuming it.
int lex_peek_char(EngineStream* stream);
