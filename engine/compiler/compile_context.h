// The state of one compilation, shared by the lexer, the parser, the code
// generator and the assembler back end, and the compiler's diagnostics.
#pragma once

#include <cstdint>

#include "engine/compiler/compile_arena.h"
#include "engine/compiler/syntax_tree.h"
#include "engine/compiler/tokens.h"
#include "engine/compiler/compiler.h"
#include "engine/vm/engine_stream.h"

struct Scope;
struct ScopeEntry;
struct JumpScope;
struct StructName;

enum { STRUCT_NAME_CHAINS = 32, MAX_FUNCTION_NESTING = 64 };

struct CompileContext {
    EngineStream* source;
    TextBuffer diagnostics;
    uint32_t flags;
    CompileArena arena;
    const char* source_name;
    // Deep nesting ends in a compile error before the native stack runs out.
    const char* stack_base;

    // parser
    bool has_peek;
    Token peek;
    int line; // the line of the token consumed last
    int tokens_consumed;
    int anonymous_functions;
    int arguments_names; // consumed tokens that are the name "arguments"
    int auto_semicolons;
    SyntaxNode *functions, *functions_tail;           // in the order their parse ends
    SyntaxNode *statements, *statements_tail;         // the top level
    const char* function_names[MAX_FUNCTION_NESTING]; // compiled names being parsed
    int function_depth;
    StructName* struct_names[STRUCT_NAME_CHAINS];

    // code generator
    Scope* scope;         // the innermost local scope
    JumpScope* jumps;     // the innermost jump scope
    int local_slots_used; // local slots handed out in the current function

    // assembler back end
    int label_counter;
    Instruction *first, *last;
};

// Raised by compile_error; caught by the driver only.
struct CompileErrorRaised {};

// "warning: line N: text\r\n" into the diagnostics; the compilation goes on.
void compile_warning(CompileContext* ctx, int line, const char* format, ...);
// "error: line N: text\r\n" into the diagnostics; ends the compilation.
[[noreturn]] void compile_error(CompileContext* ctx, int line, const char* format, ...);
// The parser's "syntax error: %s" at the current line.
[[noreturn]] void syntax_error(CompileContext* ctx, const char* text);
[[noreturn]] void syntax_error_at(CompileContext* ctx, int line, const char* text);

// Ends the compilation with a clear error when the native stack used by the
// recursive parser and generator grows beyond a safe bound.
void compile_check_stack(CompileContext* ctx);

// Sets up a context over a source stream (not owned) with these flags.
void compile_context_init(CompileContext* ctx, EngineStream* source, uint32_t flags);
// Frees everything the compilation allocated (not the source stream).
void compile_context_free(CompileContext* ctx);
