// The code generator: walks the syntax tree and appends instructions to the
// compile context's list. Zelph Script has no closures: every function is
// generated in its own scope chain under the root scope.
#pragma once

#include "engine/compiler/assembler.h"
#include "engine/compiler/compile_context.h"

// Generates every function of the function list, then the module body
// ".main" (none when the script has no top-level statement).
void gen_module(CompileContext* ctx);

// ---- shared by the generator's files ----

enum JumpScopeKind { JUMP_ROOT, JUMP_LOOP, JUMP_SWITCH, JUMP_LABEL, JUMP_CELLS };

// What a break or continue must unwind on its way out of a construct.
struct JumpScope {
    int kind;
    Instruction* break_label;
    Instruction* continue_label; // loops and labelled statements
    const char* name;            // labelled statements
    bool loop;                   // labelled statements: whether the statement is a loop
    int cells;                   // value-stack cells the construct keeps while its body runs
    int with_depth;              // with blocks open inside the construct at this point
    int try_depth;               // try protections open inside the construct at this point
    JumpScope* next;
};

JumpScope* jump_scope_push(CompileContext* ctx, int kind, Instruction* break_label, Instruction* continue_label);
void jump_scope_pop(CompileContext* ctx);

void gen_node(CompileContext* ctx, const SyntaxNode* node);
void gen_statements(CompileContext* ctx, const SyntaxNode* first);
// Load, store (the value is on the top) or delete a name, member or element.
void gen_load(CompileContext* ctx, const SyntaxNode* target);
void gen_store(CompileContext* ctx, const SyntaxNode* target);
// Pushes a small integer with the shortest instruction.
void gen_push_integer(CompileContext* ctx, int line, int64_t value);
// Conditional jumps in the boolean form when the tested node is boolean.
void gen_jump_if_false(CompileContext* ctx, const SyntaxNode* tested, Instruction* label);
void gen_jump_if_true(CompileContext* ctx, const SyntaxNode* tested, Instruction* label);
// Whether a with block of the current function is open here.
bool gen_with_open(CompileContext* ctx);
void gen_dllimport(CompileContext* ctx, const SyntaxNode* node);
// After the arguments, their count and the class: construct and keep only
// the new object.
void gen_construct(CompileContext* ctx, int count, int line);
void gen_function(CompileContext* ctx, const SyntaxNode* function);
void gen_expression(CompileContext* ctx, const SyntaxNode* node);
void gen_statement(CompileContext* ctx, const SyntaxNode* node);
