// The recursive-descent parser: tokens to the syntax tree of one compilation
// (the function list, the top-level statement list). One procedure per
// grammar rule; each answers the node, or null when its rule does not start
// at the next token. Syntax errors end the compilation (compile_error).
#pragma once

#include "engine/compiler/compile_context.h"

void parser_init(CompileContext* ctx);
// Parses source elements up to the end of input.
void parse_program(CompileContext* ctx);

// ---- shared by the parser's files ----

Token parse_next_token(CompileContext* ctx);
const Token& parse_peek_token(CompileContext* ctx);
int parse_peek_kind(CompileContext* ctx);
// Consumes the next token when it is of this kind.
bool parse_accept(CompileContext* ctx, int kind);
// The statement terminator, with automatic semicolons.
void parse_semicolon(CompileContext* ctx);

SyntaxNode* node_new(CompileContext* ctx, int kind);

SyntaxNode* parse_statement(CompileContext* ctx);
SyntaxNode* parse_comma_expression(CompileContext* ctx);
SyntaxNode* parse_assignment_expression(CompileContext* ctx);
// On `function`: a whole definition, appended to the function list.
SyntaxNode* parse_function(CompileContext* ctx);

// Structure and native-import declarations.
SyntaxNode* parse_struct_declaration(CompileContext* ctx);
SyntaxNode* parse_dllimport(CompileContext* ctx);
