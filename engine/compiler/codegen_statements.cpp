// Code for statements, functions and the module body.
#include <cstring>

#include "engine/compiler/codegen.h"
#include "engine/compiler/scope.h"

// ---- jump scopes ----

JumpScope* jump_scope_push(CompileContext* ctx, int kind, Instruction* break_label, Instruction* continue_label) {
    // The new record becomes the head of the chain, so searches run from the innermost construct
    // outwards. Callers fill in cells, name and loop on the returned record when their construct
    // needs them.
    JumpScope* scope = arena_new<JumpScope>(&ctx->arena);
    scope->kind = kind;
    scope->break_label = break_label;
    scope->continue_label = continue_label;
    scope->next = ctx->jumps;
    ctx->jumps = scope;
    return scope;
}

// Only unlinks the record; its memory belongs to the arena. Each push needs its pop once the body
// is generated, or later breaks would unwind a construct they are not in.
void jump_scope_pop(CompileContext* ctx) { ctx->jumps = ctx->jumps->next; }

static bool is_loop(const SyntaxNode* node) {
    return node->kind == NODE_WHILE || node->kind == NODE_DO || node->kind == NODE_FOR || node->kind == NODE_FOR_IN;
}

// The record a break or continue leaves to, or null.
static JumpScope* jump_target(CompileContext* ctx, const SyntaxNode* node) {
    bool is_break = node->kind == NODE_BREAK;
    // Trails the search by one record. A labelled loop pushes its own record directly inside the
    // label's, so when the label matches, this is the loop itself.
    JumpScope* inner = nullptr;
    for (JumpScope* scope = ctx->jumps; scope; inner = scope, scope = scope->next) {
        if (node->name) {
            // The kind is tested before the name because only label records are given a name to
            // compare.
            if (scope->kind != JUMP_LABEL || strcmp(scope->name, node->name) != 0) continue;
            // continue L on a labelled loop goes to the loop's own continue point
            if (!is_break && scope->loop) return inner;
            return scope;
        }
        // An unlabelled continue passes over a switch to the loop around it, while a break stops
        // at either. Label and cell records are passed over by both.
        if (scope->kind == JUMP_LOOP || (is_break && scope->kind == JUMP_SWITCH)) return scope;
    }
    return nullptr;
}

static void gen_jump_statement(CompileContext* ctx, const SyntaxNode* node) {
    JumpScope* target = jump_target(ctx, node);
    if (!target) compile_error(ctx, node->line, node->kind == NODE_BREAK ? "invalid break" : "invalid continue");
    int with_sum = 0, try_sum = 0, cells = 0;
    // The target's own with and try counts are included, since those blocks were opened inside its
    // body. Its cells are not: the code at its labels still expects them. A continue in a switch
    // inside a for-in drops the switch's one cell and keeps the loop's two.
    for (JumpScope* scope = ctx->jumps;; scope = scope->next) {
        with_sum += scope->with_depth;
        try_sum += scope->try_depth;
        if (scope == target) break;
        cells += scope->cells;
    }
    // Only code is emitted here; the counters stay as they are, because the statements after the
    // jump are still generated inside the same constructs.
    if (with_sum > 0) emit_int(ctx, OP_WITH_END, node->line, with_sum);
    if (try_sum > 0) emit_int(ctx, OP_TRY_END, node->line, try_sum);
    if (cells == 1)
        emit_op(ctx, OP_POP, node->line);
    else if (cells > 1)
        emit_int(ctx, OP_POP_N, node->line, cells);
    Instruction* label = node->kind == NODE_BREAK ? target->break_label : target->continue_label;
    emit_jump(ctx, OP_JUMP, node->line, label);
}

// Keeps the compile-time count on the innermost record, separate from the try_begin and try_end
// instructions. Both calls of a pair must see the same record, which holds because nested
// constructs pop theirs before leave_try runs.
static void enter_try(CompileContext* ctx) { ctx->jumps->try_depth++; }
static void leave_try(CompileContext* ctx) { ctx->jumps->try_depth--; }

// ---- simple statements ----

static void gen_var(CompileContext* ctx, const SyntaxNode* node) {
    for (const SyntaxNode* declaration = node->a; declaration; declaration = declaration->next) {
        int slot = 0;
        // With the flag set the name gets no slot and is stored as a global by name. Otherwise it
        // is declared before its initialiser is generated, so a use of the name inside the
        // initialiser already means this variable.
        if (!node->flag) {
            // A name this scope already holds as a local is the same
            // variable: a second `var` keeps its slot.
            if (ScopeEntry* declared = scope_own_local(ctx, declaration->name)) {
                slot = declared->slot;
            } else {
                slot = scope_next_slot(ctx);
                scope_declare(ctx, declaration->name, SCOPE_LOCAL, slot, declaration->line);
            }
        }
        // A declaration without an initialiser emits no store, so running it again in a loop
        // leaves the earlier value in place.
        if (!declaration->a) continue;
        gen_expression(ctx, declaration->a);
        if (node->flag)
            emit_name(ctx, OP_STORE_GLOBAL, declaration->line, declaration->name);
        else
            emit_int(ctx, OP_STORE_LOCAL, declaration->line, slot);
    }
}

static void gen_block(CompileContext* ctx, const SyntaxNode* first) {
    scope_push(ctx);
    gen_statements(ctx, first);
    scope_pop(ctx);
}

static void gen_if(CompileContext* ctx, const SyntaxNode* node) {
    Instruction *otherwise = label_new(ctx), *done = label_new(ctx);
    gen_expression(ctx, node->a);
    gen_jump_if_false(ctx, node->a, otherwise);
    gen_statement(ctx, node->b);
    // Emitted even without an else part; the two labels then mark the same position and the jump
    // has no effect.
    emit_jump(ctx, OP_JUMP, node->line, done);
    label_place(ctx, otherwise, node->line);
    if (node->c) gen_statement(ctx, node->c);
    label_place(ctx, done, node->line);
}

static void gen_loop_body(CompileContext* ctx, const SyntaxNode* body, Instruction* exit, Instruction* next,
                          int cells) {
    // The record covers the body alone; the loop's test and step are generated outside it. The
    // cells are what the loop itself keeps on the stack, so that a jump to an outer construct can
    // drop them.
    jump_scope_push(ctx, JUMP_LOOP, exit, next)->cells = cells;
    gen_statement(ctx, body);
    jump_scope_pop(ctx);
}

static void gen_while(CompileContext* ctx, const SyntaxNode* node) {
    Instruction *top = label_new(ctx), *exit = label_new(ctx);
    label_place(ctx, top, node->line);
    gen_expression(ctx, node->a);
    gen_jump_if_false(ctx, node->a, exit);
    // A continue goes back to top, where the condition is evaluated again.
    gen_loop_body(ctx, node->b, exit, top, 0);
    emit_jump(ctx, OP_JUMP, node->line, top);
    label_place(ctx, exit, node->line);
}

static void gen_do(CompileContext* ctx, const SyntaxNode* node) {
    Instruction *top = label_new(ctx), *next = label_new(ctx), *exit = label_new(ctx);
    label_place(ctx, top, node->line);
    gen_loop_body(ctx, node->b, exit, next, 0);
    // A continue must still run the test, so its label stands here after the body and not at top.
    label_place(ctx, next, node->line);
    gen_expression(ctx, node->a);
    gen_jump_if_true(ctx, node->a, top);
    label_place(ctx, exit, node->line);
}

static void gen_for(CompileContext* ctx, const SyntaxNode* node) {
    Instruction *top = label_new(ctx), *next = label_new(ctx), *exit = label_new(ctx);
    if (node->a) {
        scope_push(ctx);
        // Stands in for a var statement, since gen_var reads only the list and the flag. The flag
        // stays false, so loop variables are locals of the loop's scope even in the module body.
        SyntaxNode declarations{};
        declarations.a = node->a;
        gen_var(ctx, &declarations);
    } else if (node->b) {
        gen_expression(ctx, node->b);
        emit_op(ctx, OP_POP, node->line);
    }
    label_place(ctx, top, node->line);
    if (node->c) {
        gen_expression(ctx, node->c);
        gen_jump_if_false(ctx, node->c, exit);
    } else {
        // A missing condition counts as true: the jump is emitted in the same shape as a real test
        // but is not taken.
        emit_op(ctx, OP_PUSH_TRUE, node->line);
        emit_jump(ctx, OP_JUMP_FALSE_BOOL, node->line, exit);
    }
    gen_loop_body(ctx, node->e, exit, next, 0);
    // A continue lands before the step, so the step also runs for an iteration that was cut short.
    label_place(ctx, next, node->line);
    if (node->d) {
        gen_expression(ctx, node->d);
        emit_op(ctx, OP_POP, node->line);
    }
    emit_jump(ctx, OP_JUMP, node->line, top);
    label_place(ctx, exit, node->line);
    if (node->a) scope_pop(ctx);
}

// Stack while the body runs: the object and the next index.
static void gen_for_in(CompileContext* ctx, const SyntaxNode* node) {
    int line = node->line;
    Instruction *top = label_new(ctx), *next = label_new(ctx), *end = label_new(ctx), *exit = label_new(ctx);
    int slot = -1;
    if (node->a) {
        scope_push(ctx);
        slot = scope_next_slot(ctx);
        scope_declare(ctx, node->a->name, SCOPE_LOCAL, slot, node->a->line);
        // An initialiser on the loop variable runs once, before the object is evaluated.
        if (node->a->a) {
            gen_expression(ctx, node->a->a);
            emit_int(ctx, OP_STORE_LOCAL, line, slot);
        }
    }
    gen_expression(ctx, node->c);
    // Builds object, 0, object, 0. The lower pair is kept for the next round, and the upper pair
    // is what next_key works on.
    emit_op(ctx, OP_DUP, line);
    emit_op(ctx, OP_PUSH_0, line);
    emit_op(ctx, OP_SWAP, line);
    emit_op(ctx, OP_PUSH_0, line);
    label_place(ctx, top, line);
    emit_op(ctx, OP_NEXT_KEY, line);
    emit_jump(ctx, OP_JUMP_FALSE_BOOL, line, end);
    // The key is on top at this point. It goes to the declared local, or through gen_store to any
    // assignable target, such as a member.
    if (slot >= 0)
        emit_int(ctx, OP_STORE_LOCAL, line, slot);
    else
        gen_store(ctx, node->b);
    gen_loop_body(ctx, node->d, exit, next, 2);
    label_place(ctx, next, line);
    // Rebuilds the four cells that top expects. From object 0 the sum gives object 1, and the copy
    // object 1 1; the first rotate lifts the object to 1 1 object, it is copied, the second rotate
    // sinks one copy to object 1 1 object, and the swap ends with object 1 object 1.
    emit_op(ctx, OP_PUSH_1, line);
    emit_op(ctx, OP_ADD, line);
    emit_op(ctx, OP_DUP, line);
    emit_int(ctx, OP_ROTATE, line, -3);
    emit_op(ctx, OP_DUP, line);
    emit_int(ctx, OP_ROTATE, line, 4);
    emit_op(ctx, OP_SWAP, line);
    emit_jump(ctx, OP_JUMP, line, top);
    label_place(ctx, end, line);
    // When the keys run out, one cell lies above the loop's pair. A break arrives at exit without
    // it, so it is dropped before that label and both paths meet at the same depth.
    emit_op(ctx, OP_POP, line);
    label_place(ctx, exit, line);
    emit_int(ctx, OP_POP_N, line, 2);
    if (node->a) scope_pop(ctx);
}

// The value is computed inside the try region, so an error raised while
// computing it reaches the enclosing try's handler.
static void gen_return(CompileContext* ctx, const SyntaxNode* node) {
    if (node->a)
        gen_expression(ctx, node->a);
    else
        emit_op(ctx, OP_PUSH_UNDEFINED, node->line);
    int try_sum = 0;
    // All records up to the root are summed, because a return leaves every try that is open in the
    // function, whichever loop or switch it was counted in.
    for (JumpScope* scope = ctx->jumps; scope; scope = scope->next) try_sum += scope->try_depth;
    if (try_sum > 0) emit_int(ctx, OP_TRY_END, node->line, try_sum);
    emit_op(ctx, OP_RETURN_TOP, node->line);
}

static void gen_with(CompileContext* ctx, const SyntaxNode* node) {
    gen_expression(ctx, node->a);
    emit_op(ctx, OP_WITH_BEGIN, node->line);
    // Raised only after the object expression is generated, so names in that expression are not
    // looked up through the block they are about to open.
    ctx->jumps->with_depth++;
    gen_statement(ctx, node->b);
    ctx->jumps->with_depth--;
    emit_int(ctx, OP_WITH_END, node->line, 1);
}

static void gen_label(CompileContext* ctx, const SyntaxNode* node) {
    Instruction *start = label_new(ctx), *exit = label_new(ctx);
    label_place(ctx, start, node->line);
    JumpScope* scope = jump_scope_push(ctx, JUMP_LABEL, exit, start);
    scope->name = node->name;
    // For a loop, jump_target sends continue to the loop's own record. Going to start instead
    // would run a for loop's initialiser again and skip its step.
    scope->loop = is_loop(node->a);
    gen_statement(ctx, node->a);
    jump_scope_pop(ctx);
    label_place(ctx, exit, node->line);
}

static void gen_nested_function(CompileContext* ctx, const SyntaxNode* node) {
    // Performs the assignment name.name3 = name2 on globals: the value is loaded first and the
    // object above it, as store_member expects. The function's body is not generated here.
    emit_name(ctx, OP_LOAD_GLOBAL, node->line, node->name2);
    emit_name(ctx, OP_LOAD_GLOBAL, node->line, node->name);
    emit_name(ctx, OP_STORE_MEMBER, node->line, node->name3);
}

// ---- switch ----

static const SyntaxNode* first_case_after(const SyntaxNode* clause) {
    // Skips the default clause, which has no test, so that a failed case goes on to the next real
    // test.
    for (const SyntaxNode* c = clause->next; c; c = c->next)
        if (c->a) return c;
    return nullptr;
}

static void gen_switch(CompileContext* ctx, const SyntaxNode* node) {
    Instruction* exit = label_new(ctx);
    // label1: the clause's test label (its entry D for default), label2: its body
    const SyntaxNode* default_clause = nullptr;
    // All labels are made before any clause is generated, because tests and bodies jump ahead to
    // later clauses and the last test may jump back to default.
    for (SyntaxNode* clause = node->b; clause; clause = clause->next) {
        clause->label1 = label_new(ctx);
        clause->label2 = label_new(ctx);
        if (!clause->a) default_clause = clause;
    }
    gen_expression(ctx, node->a);
    // The switched value stays on the stack while the clauses run. The record has no continue
    // label because jump_target lets a continue pass through it.
    jump_scope_push(ctx, JUMP_SWITCH, exit, nullptr)->cells = 1;
    for (const SyntaxNode* clause = node->b; clause; clause = clause->next) {
        bool first = clause == node->b;
        Instruction* failure;
        // Default is entered only after every test has failed, wherever it stands. In the order
        // case 1, default, case 2, a failed 1 goes to the test of 2, and a failed 2 goes back to
        // default. If no further case follows, the next clause is default itself.
        if (clause->next) {
            const SyntaxNode* next_case = first_case_after(clause);
            failure = next_case ? next_case->label1 : clause->next->label1;
        } else {
            failure = default_clause && clause->a ? default_clause->label1 : exit;
        }
        if (clause->a) {
            if (!first) label_place(ctx, clause->label1, clause->line);
            // The test compares a copy, so the value is still there for the next test and for the
            // body.
            emit_op(ctx, OP_DUP, clause->line);
            gen_expression(ctx, clause->a);
            emit_op(ctx, OP_STRICT_EQ, clause->line);
            emit_jump(ctx, OP_JUMP_FALSE_BOOL, clause->line, failure);
        } else {
            // When default comes first, control would run straight into its body, so it jumps to
            // the first test. A default that is the only clause has nothing to test and needs no
            // jump.
            if (first && failure != exit) emit_jump(ctx, OP_JUMP, clause->line, failure);
            label_place(ctx, clause->label1, clause->line);
        }
        if (!first) label_place(ctx, clause->label2, clause->line);
        gen_statements(ctx, clause->b);
        // Falls through to the next clause's body, past its test. The separate body label exists
        // for this.
        emit_jump(ctx, OP_JUMP, clause->line2, clause->next ? clause->next->label2 : exit);
    }
    jump_scope_pop(ctx);
    label_place(ctx, exit, node->line2);
    // Every way out, including break, reaches exit with the switched value still on the stack, so
    // this one pop serves them all.
    emit_op(ctx, OP_POP, node->line2);
}

// ---- try ----

// Catch bodies and finally blocks run with two cells of the try's own on the
// stack (a value and the pending-exception flag); a break or continue out of
// them drops those too.
static void gen_with_cells(CompileContext* ctx, const SyntaxNode* statement) {
    // This kind is never the target of a jump. It only adds its two cells to the sum for a break
    // or continue that passes through it.
    jump_scope_push(ctx, JUMP_CELLS, nullptr, nullptr)->cells = 2;
    gen_statement(ctx, statement);
    jump_scope_pop(ctx);
}

static void gen_catch_clauses(CompileContext* ctx, const SyntaxNode* node, Instruction* finally_label) {
    int line = node->line3;
    Instruction *done = label_new(ctx), *handled = label_new(ctx), *raised = label_new(ctx);
    // The flag starts false, meaning not handled yet, and lies under the value so that each clause
    // finds the value on top.
    emit_op(ctx, OP_PUSH_FALSE, line);
    emit_op(ctx, OP_SWAP, line); // flag, value
    emit_jump(ctx, OP_TRY_BEGIN, line, raised);
    enter_try(ctx);
    for (SyntaxNode* clause = node->b; clause; clause = clause->next) clause->label1 = label_new(ctx);
    for (const SyntaxNode* clause = node->b; clause; clause = clause->next) {
        // When a guard rejects the value, the next clause is tried; after the last one, control
        // reaches done with the flag still false.
        Instruction* next = clause->next ? clause->next->label1 : done;
        Instruction* body = label_new(ctx);
        label_place(ctx, clause->label1, clause->line);
        scope_push(ctx);
        int slot = scope_next_slot(ctx);
        scope_declare(ctx, clause->name, SCOPE_LOCAL, slot, clause->line);
        // The name gets a copy in its own slot, so the original survives for the next clause or
        // for throwing again.
        emit_op(ctx, OP_DUP, clause->line);
        emit_int(ctx, OP_STORE_LOCAL, clause->line, slot);
        if (clause->a) {
            Instruction* guard_raised = label_new(ctx);
            emit_jump(ctx, OP_TRY_BEGIN, clause->line, guard_raised);
            enter_try(ctx);
            gen_expression(ctx, clause->a);
            leave_try(ctx);
            emit_int(ctx, OP_TRY_END, clause->line, 1);
            gen_jump_if_false(ctx, clause->a, next);
            emit_jump(ctx, OP_JUMP, clause->line, body);
            // An error raised by the guard itself lands here and counts as no match: the new error
            // is dropped, and the next clause is tried with the original value.
            label_place(ctx, guard_raised, clause->line);
            emit_op(ctx, OP_POP, clause->line);
            emit_jump(ctx, OP_JUMP, clause->line, next);
        }
        label_place(ctx, body, clause->line);
        // Replaces the flag beneath the value: false v becomes v false, then v, then v true, then
        // true v. The depth stays at two, as gen_with_cells counts on.
        emit_op(ctx, OP_SWAP, clause->line);
        emit_op(ctx, OP_POP, clause->line);
        emit_op(ctx, OP_PUSH_TRUE, clause->line);
        emit_op(ctx, OP_SWAP, clause->line); // the flag is now true: handled
        gen_with_cells(ctx, clause->b);
        emit_jump(ctx, OP_JUMP, clause->line, done);
        scope_pop(ctx);
    }
    leave_try(ctx);
    label_place(ctx, done, line);
    // All normal paths through the clauses end the second try region here. The swap then lifts the
    // flag for the jump and leaves the caught value below.
    emit_int(ctx, OP_TRY_END, line, 1);
    emit_op(ctx, OP_SWAP, line);
    emit_jump(ctx, OP_JUMP_TRUE_BOOL, line, handled);
    emit_op(ctx, OP_PUSH_TRUE, line); // no clause matched: throw again after finally
    emit_jump(ctx, OP_JUMP, line, finally_label);
    label_place(ctx, handled, line);
    emit_op(ctx, OP_PUSH_FALSE, line); // the value stays below as a placeholder
    emit_jump(ctx, OP_JUMP, line, finally_label);
    label_place(ctx, raised, line); // a clause or its guard raised: throw that after finally
    // The handler starts with flag, old value and new error. Dropping the lower two and pushing
    // true gives the pair that finally expects; control then runs on into the finally label, which
    // gen_try places next.
    emit_int(ctx, OP_POP_UNDER, line, 2);
    emit_op(ctx, OP_PUSH_TRUE, line);
}

// Every path reaches the finally block with two cells: a value and a flag
// that says whether to throw the value afterwards.
static void gen_try(CompileContext* ctx, const SyntaxNode* node) {
    Instruction *caught = label_new(ctx), *finally_label = label_new(ctx), *end = label_new(ctx);
    emit_jump(ctx, OP_TRY_BEGIN, node->line, caught);
    enter_try(ctx);
    gen_statement(ctx, node->a);
    leave_try(ctx);
    emit_int(ctx, OP_TRY_END, node->line2, 1);
    // A normal end supplies a placeholder and false, so that finally finds the same two cells as
    // after an error.
    emit_op(ctx, OP_PUSH_UNDEFINED, node->line2);
    emit_op(ctx, OP_PUSH_FALSE, node->line2);
    emit_jump(ctx, OP_JUMP, node->line2, finally_label);
    label_place(ctx, caught, node->line2); // the thrown value is on the stack
    if (node->b)
        gen_catch_clauses(ctx, node, finally_label);
    else
        emit_op(ctx, OP_PUSH_TRUE, node->line2);
    label_place(ctx, finally_label, node->line3);
    // Generated once for all paths and outside the try's own protection, so an error raised here
    // goes to an enclosing handler.
    if (node->c) gen_with_cells(ctx, node->c);
    // Takes the flag. If it is true, the value below is thrown; otherwise that value is only a
    // leftover, which the last pop removes.
    emit_jump(ctx, OP_JUMP_FALSE_BOOL, node->line3, end);
    emit_op(ctx, OP_THROW_TOP, node->line3);
    label_place(ctx, end, node->line3);
    emit_op(ctx, OP_POP, node->line3);
}

// ---- dllimport: Dll.registerFunction(library, name, alias, convention,
// return type, parameter types...) ----

void gen_dllimport(CompileContext* ctx, const SyntaxNode* node) {
    int line = node->line;
    // Arguments go on the stack last first, so the parameter types come before the return type and
    // the library comes last.
    for (const SyntaxNode* type = node->c; type; type = type->next) emit_const_string(ctx, line, type->text);
    emit_const_string(ctx, line, node->b->text);
    auto push_name = [&](const char* name) {
        LiteralText* text = arena_new<LiteralText>(&ctx->arena);
        size_t length = strlen(name);
        char16_t* units = arena_array<char16_t>(&ctx->arena, length + 1);
        // The cast through unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9
        // becomes 0x00E9 and not 0xFFE9.
        for (size_t i = 0; i < length; i++) units[i] = (unsigned char)name[i];
        text->units = units;
        text->length = length;
        emit_const_string(ctx, line, text);
    };
    push_name(node->name3);
    // Without a separate name2, the function's own name is passed in both places.
    push_name(node->name2 ? node->name2 : node->name);
    push_name(node->name);
    if (node->a->kind == NODE_NAME)
        gen_load(ctx, node->a);
    else
        emit_const_string(ctx, line, node->a->text);
    // Five values accompany the parameter types: library, two names, name3 and the return type.
    // With 2 parameter types the count is 7, and the cleanup takes 9 cells, adding the count and
    // the Dll object; the result is then popped as well.
    emit_int(ctx, OP_PUSH_INT, line, node->count + 5);
    emit_name(ctx, OP_LOAD_GLOBAL, line, "Dll");
    emit_name(ctx, OP_CALL_MEMBER, line, "registerFunction");
    emit_int(ctx, OP_POP_UNDER, line, node->count + 7);
    emit_op(ctx, OP_POP, line);
}

// ---- statements ----

void gen_statement(CompileContext* ctx, const SyntaxNode* node) {
    compile_check_stack(ctx);
    switch (node->kind) {
    case NODE_BLOCK: gen_block(ctx, node->a); break;
    case NODE_EXPRESSION_STATEMENT:
        gen_expression(ctx, node->a);
        // A statement leaves the stack as it found it. When this pop is the last record of the
        // module body, remove_trailing_pop takes it out to keep the value.
        emit_op(ctx, OP_POP, node->line);
        break;
    case NODE_EMPTY: break;
    case NODE_VAR: gen_var(ctx, node); break;
    case NODE_NESTED_FUNCTION: gen_nested_function(ctx, node); break;
    case NODE_IF: gen_if(ctx, node); break;
    case NODE_WHILE: gen_while(ctx, node); break;
    case NODE_DO: gen_do(ctx, node); break;
    case NODE_FOR: gen_for(ctx, node); break;
    case NODE_FOR_IN: gen_for_in(ctx, node); break;
    case NODE_CONTINUE:
    case NODE_BREAK: gen_jump_statement(ctx, node); break;
    case NODE_RETURN: gen_return(ctx, node); break;
    case NODE_WITH: gen_with(ctx, node); break;
    case NODE_THROW:
        gen_expression(ctx, node->a);
        emit_op(ctx, OP_THROW_TOP, node->line);
        break;
    case NODE_LABEL: gen_label(ctx, node); break;
    case NODE_SWITCH: gen_switch(ctx, node); break;
    case NODE_TRY: gen_try(ctx, node); break;
    case NODE_DLLIMPORT: gen_dllimport(ctx, node); break;
    default: break; // kinds without code
    }
}

void gen_node(CompileContext* ctx, const SyntaxNode* node) {
    if (node) gen_statement(ctx, node);
}

void gen_statements(CompileContext* ctx, const SyntaxNode* first) {
    for (const SyntaxNode* statement = first; statement; statement = statement->next) gen_statement(ctx, statement);
}

// ---- functions and the module ----

// reserve_locals is emitted before the body and given its count after it,
// from the slots actually handed out; with none it is taken out again.
struct LocalReservation {
    // The record in front of the reservation, kept because the list has no usable back links at
    // this stage and unlinking needs the predecessor.
    Instruction* before;
    Instruction* reserve;
};

static LocalReservation reserve_locals(CompileContext* ctx, int line) {
    // The slot count starts afresh for each function, so a reservation must be finished before the
    // next one begins. A record must already be in the list; both callers append the function
    // marker first.
    ctx->local_slots_used = 0;
    LocalReservation r{ctx->last, nullptr};
    r.reserve = emit_int(ctx, OP_RESERVE_LOCALS, line, 0);
    return r;
}

static void finish_reservation(CompileContext* ctx, LocalReservation r) {
    if (ctx->local_slots_used > 0) {
        // The stack effect was computed for a count of 0, so it has to be updated together with
        // the operand.
        r.reserve->integer = ctx->local_slots_used;
        r.reserve->stack_effect = ctx->local_slots_used;
        return;
    }
    r.before->next = r.reserve->next;
    // ctx->last must not stay on a record that is no longer in the list, or later appends would be
    // lost.
    if (ctx->last == r.reserve) ctx->last = r.before;
}

static void gen_arguments_object(CompileContext* ctx, const SyntaxNode* function, int line) {
    int slot = scope_next_slot(ctx);
    scope_declare(ctx, "arguments", SCOPE_LOCAL, slot, line);
    emit_op(ctx, OP_PUSH_0, line);
    emit_name(ctx, OP_LOAD_GLOBAL, line, "Object");
    gen_construct(ctx, 0, line);
    emit_int(ctx, OP_STORE_LOCAL, line, slot);
    Instruction *top = label_new(ctx), *done = label_new(ctx);
    // The index stays on the stack as the loop counter and ends equal to the argument count, so at
    // done it serves directly as the value stored in length.
    emit_op(ctx, OP_PUSH_0, line); // the index i
    label_place(ctx, top, line);
    emit_op(ctx, OP_DUP, line);
    emit_int(ctx, OP_LOAD_ARG, line, 1);
    emit_op(ctx, OP_GE, line);
    emit_jump(ctx, OP_JUMP_TRUE_BOOL, line, done);
    // One copy becomes the slot number and the other the key. With i at 0 the cells go 0 0 0, then
    // 0 0 2, and slot 2 is the first argument. The swaps then arrange value, object, key for the
    // store, which leaves only i. The elements are copies, so assigning to one does not change the
    // parameter.
    emit_op(ctx, OP_DUP, line);
    emit_op(ctx, OP_DUP, line);
    emit_op(ctx, OP_ADD_2, line);
    emit_op(ctx, OP_LOAD_ARG_AT, line); // the argument at slot i + 2
    emit_op(ctx, OP_SWAP, line);
    emit_int(ctx, OP_LOAD_LOCAL, line, slot);
    emit_op(ctx, OP_SWAP, line);
    emit_op(ctx, OP_STORE_ELEMENT, line);
    emit_op(ctx, OP_ADD_1, line);
    emit_jump(ctx, OP_JUMP, line, top);
    label_place(ctx, done, line);
    emit_int(ctx, OP_LOAD_LOCAL, line, slot);
    emit_name(ctx, OP_STORE_MEMBER, line, "length");
    emit_name(ctx, OP_LOAD_GLOBAL, line, function->name);
    emit_int(ctx, OP_LOAD_LOCAL, line, slot);
    emit_name(ctx, OP_STORE_MEMBER, line, "callee");
}

static int last_line_of(const SyntaxNode* first, int fallback) {
    int line = fallback;
    // Gives the line on which the last statement starts, or the fallback for an empty body; the
    // implicit return is reported there.
    for (const SyntaxNode* s = first; s; s = s->next) line = s->line;
    return line;
}

void gen_function(CompileContext* ctx, const SyntaxNode* function) {
    scope_push(ctx);
    // Slots 0 and 1 are taken by this and the argument count.
    int slot = 2;
    for (const SyntaxNode* parameter = function->a; parameter; parameter = parameter->next)
        scope_declare(ctx, parameter->name, SCOPE_ARGUMENT, slot++, parameter->line);
    int line = function->line2;
    function_start(ctx, function->name, function->line);
    // Both figures include the two fixed cells: a function with 3 parameters called with 1
    // argument has 1 + 2 = 3 cells passed, against an operand of 3 + 2 = 5.
    emit_int(ctx, OP_LOAD_ARG, line, 1);
    emit_op(ctx, OP_ADD_2, line);
    emit_int(ctx, OP_ENSURE_ARGS, line, function->count + 2);
    // Comes before the arguments object, which takes a local slot of its own and must be included
    // in the count.
    LocalReservation reservation = reserve_locals(ctx, line);
    if (function->flag) gen_arguments_object(ctx, function, line);
    gen_statements(ctx, function->b);
    int last = last_line_of(function->b, line);
    // Always emitted, so a body that runs off its end returns undefined; after an explicit return
    // it is not reached.
    emit_op(ctx, OP_PUSH_UNDEFINED, last);
    emit_op(ctx, OP_RETURN_TOP, last);
    finish_reservation(ctx, reservation);
    scope_pop(ctx);
}

static void remove_trailing_pop(CompileContext* ctx, Instruction* marker) {
    // The search for the record before the last starts at the function marker, since earlier
    // records belong to other functions.
    Instruction* before = marker;
    while (before->next && before->next != ctx->last) before = before->next;
    if (ctx->last->opcode != OP_POP || before->next != ctx->last) {
        // When the last record is not a single pop, for instance the label that ends an if, there
        // is no value to keep, so undefined becomes the result. Either way .main ends with one
        // value on the stack and no return instruction.
        emit_op(ctx, OP_PUSH_UNDEFINED, ctx->last->line);
        return;
    }
    before->next = nullptr; // the last expression's value is the run's result
    ctx->last = before;
}

void gen_module(CompileContext* ctx) {
    ctx->jumps = nullptr;
    // The root record makes sure ctx->jumps is never null, so with and try blocks outside any loop
    // have a record to be counted on. All functions share it, which works because each block takes
    // its count back when it ends.
    jump_scope_push(ctx, JUMP_ROOT, nullptr, nullptr);
    for (const SyntaxNode* function = ctx->functions; function; function = function->next) gen_function(ctx, function);
    if (!ctx->statements) return;
    scope_push(ctx);
    function_start(ctx, ".main", ctx->statements->line);
    Instruction* marker = ctx->last;
    LocalReservation reservation = reserve_locals(ctx, ctx->statements->line);
    gen_statements(ctx, ctx->statements);
    remove_trailing_pop(ctx, marker);
    finish_reservation(ctx, reservation);
    scope_pop(ctx);
}
