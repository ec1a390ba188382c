// Code for expressions and for addressing names, members and elements.
// Argument lists, array elements and object properties are generated from
// their lists, last item first.
#include "engine/compiler/codegen.h"
#include "engine/compiler/scope.h"

// Turns expression trees into stack code in which an expression leaves one value on the stack.
// gen_expression picks a generator by node kind, and operands are generated before their operator,
// so they lie below it in order. Names, members and elements go through gen_load and gen_store,
// which share gen_name's choice between a slot, a global and a lookup through an open with block.
// A store takes its value off the stack, so a caller that still wants the value duplicates it
// first. Calls and constructions remove their own arguments, leaving only the result.
bool gen_with_open(CompileContext* ctx) {
    // The count sits on the record that was innermost when the with block began. A with block
    // around a loop is therefore counted outside the loop's record, and the whole chain has to be
    // searched.
    for (JumpScope* scope = ctx->jumps; scope; scope = scope->next)
        if (scope->with_depth > 0) return true;
    return false;
}

void gen_push_integer(CompileContext* ctx, int line, int64_t value) {
    // Indexed by the value itself, so the order of the opcodes matters. Negative values and those
    // above 3 take push_int, whose range emit_int checks.
    static const int small[] = {OP_PUSH_0, OP_PUSH_1, OP_PUSH_2, OP_PUSH_3};
    if (value >= 0 && value <= 3)
        emit_op(ctx, small[value], line);
    else
        emit_int(ctx, OP_PUSH_INT, line, value);
}

void gen_jump_if_false(CompileContext* ctx, const SyntaxNode* tested, Instruction* label) {
    // The boolean form is used only when the type is known at compile time; a missing node falls
    // back to the general form and the context's current line. Either jump takes the tested value
    // off the stack, so a caller that needs it afterwards must duplicate it.
    bool boolean = tested && tested->static_type == TYPE_BOOLEAN;
    emit_jump(ctx, boolean ? OP_JUMP_FALSE_BOOL : OP_JUMP_FALSE, tested ? tested->line : ctx->line, label);
}

void gen_jump_if_true(CompileContext* ctx, const SyntaxNode* tested, Instruction* label) {
    bool boolean = tested && tested->static_type == TYPE_BOOLEAN;
    emit_jump(ctx, boolean ? OP_JUMP_TRUE_BOOL : OP_JUMP_TRUE, tested ? tested->line : ctx->line, label);
}

// ---- names, members, elements ----

enum NameAccess { ACCESS_LOAD, ACCESS_STORE, ACCESS_RELEASE };

static void gen_name(CompileContext* ctx, const SyntaxNode* name, int access) {
    // These four tables are indexed by NameAccess and must keep its order: load, store, release.
    static const int arg_ops[] = {OP_LOAD_ARG, OP_STORE_ARG, OP_RELEASE_ARG};
    static const int local_ops[] = {OP_LOAD_LOCAL, OP_STORE_LOCAL, OP_RELEASE_LOCAL};
    static const int scoped_ops[] = {OP_LOAD_SCOPED, OP_STORE_SCOPED, OP_DELETE_SCOPED};
    static const int global_ops[] = {OP_LOAD_GLOBAL, OP_STORE_GLOBAL, OP_RELEASE_GLOBAL};
    ScopeEntry* entry = scope_lookup(ctx, name->name);
    // A declared name is resolved to its slot here, at compile time, even inside a with block.
    // Only names without an entry are looked up by name at run time.
    if (entry) {
        emit_int(ctx, entry->kind == SCOPE_ARGUMENT ? arg_ops[access] : local_ops[access], name->line, entry->slot);
        return;
    }
    emit_name(ctx, gen_with_open(ctx) ? scoped_ops[access] : global_ops[access], name->line, name->name);
}

void gen_load(CompileContext* ctx, const SyntaxNode* target) {
    switch (target->kind) {
    case NODE_NAME: gen_name(ctx, target, ACCESS_LOAD); break;
    case NODE_MEMBER:
        gen_expression(ctx, target->a);
        emit_name(ctx, OP_LOAD_MEMBER, target->line, target->name);
        break;
    case NODE_INDEX:
        gen_expression(ctx, target->a);
        gen_expression(ctx, target->b);
        emit_op(ctx, OP_LOAD_ELEMENT, target->line);
        break;
    // Other kinds go back to gen_expression. This cannot loop, because the three kinds that
    // gen_expression sends here are all handled above.
    default: gen_expression(ctx, target); break;
    }
}

void gen_store(CompileContext* ctx, const SyntaxNode* target) {
    switch (target->kind) {
    case NODE_NAME: gen_name(ctx, target, ACCESS_STORE); break;
    case NODE_MEMBER:
        // The value to store is already on the stack, so the object lands above it, and for an
        // element the key lands above the object. gen_object builds the same order by hand.
        gen_expression(ctx, target->a);
        emit_name(ctx, OP_STORE_MEMBER, target->line, target->name);
        break;
    case NODE_INDEX:
        gen_expression(ctx, target->a);
        gen_expression(ctx, target->b);
        emit_op(ctx, OP_STORE_ELEMENT, target->line);
        break;
    default:
        // The parser lets only names, members and elements be assigned.
        compile_error(ctx, target->line, "syntax error: %s", "invalid assignment target");
    }
}

// ---- operators ----

static int binary_opcode(int op) {
    // Compound assignment tokens share the opcode of their plain operator, so gen_assign can load,
    // compute and store with the same table: both '+' and OP_TOK_ADD_ASSIGN give OP_ADD.
    switch (op) {
    case '&': return OP_BIT_AND;
    case '^': return OP_BIT_XOR;
    case '|': return OP_BIT_OR;
    case OP_TOK_EQ: return OP_EQ;
    case OP_TOK_NE: return OP_NE;
    case OP_TOK_STRICT_EQ: return OP_STRICT_EQ;
    case OP_TOK_STRICT_NE: return OP_STRICT_NE;
    case '<': return OP_LT;
    case '>': return OP_GT;
    case OP_TOK_LE: return OP_LE;
    case OP_TOK_GE: return OP_GE;
    case OP_TOK_SHL: return OP_SHL;
    case OP_TOK_SHR: return OP_SHR;
    case OP_TOK_USHR: return OP_USHR;
    case '*': return OP_MUL;
    case '/': return OP_DIV;
    case '%': return OP_MOD;
    case '+': return OP_ADD;
    case '-': return OP_SUB;
    case OP_TOK_MUL_ASSIGN: return OP_MUL;
    case OP_TOK_DIV_ASSIGN: return OP_DIV;
    case OP_TOK_MOD_ASSIGN: return OP_MOD;
    case OP_TOK_ADD_ASSIGN: return OP_ADD;
    case OP_TOK_SUB_ASSIGN: return OP_SUB;
    case OP_TOK_AND_ASSIGN: return OP_BIT_AND;
    case OP_TOK_XOR_ASSIGN: return OP_BIT_XOR;
    case OP_TOK_OR_ASSIGN: return OP_BIT_OR;
    case OP_TOK_SHL_ASSIGN: return OP_SHL;
    case OP_TOK_SHR_ASSIGN: return OP_SHR;
    case OP_TOK_USHR_ASSIGN: return OP_USHR;
    default: return OP_NOP;
    }
}

static void gen_assign(CompileContext* ctx, const SyntaxNode* node) {
    if (node->op == '=') {
        gen_expression(ctx, node->b);
    } else {
        gen_load(ctx, node->a);
        gen_expression(ctx, node->b);
        emit_op(ctx, binary_opcode(node->op), node->line);
    }
    // The store consumes one copy and the other is the value of the assignment. For x += 2 with x
    // at 5 the stack goes 5, then 5 2, then 7, then 7 7, and the store leaves 7.
    emit_op(ctx, OP_DUP, node->line);
    gen_store(ctx, node->a);
}

static void gen_logical(CompileContext* ctx, const SyntaxNode* node) {
    Instruction* done = label_new(ctx);
    gen_expression(ctx, node->a);
    // The jump consumes the copy, leaving the left value as the result when it decides the
    // outcome: 0 && f() jumps with 0 and never calls f. Otherwise the left value is popped and the
    // right one takes its place, so both paths reach done with one value.
    emit_op(ctx, OP_DUP, node->line);
    if (node->op == OP_TOK_AND)
        gen_jump_if_false(ctx, node->a, done);
    else
        gen_jump_if_true(ctx, node->a, done);
    emit_op(ctx, OP_POP, node->line);
    gen_expression(ctx, node->b);
    label_place(ctx, done, node->line);
}

static void gen_conditional(CompileContext* ctx, const SyntaxNode* node) {
    // Each branch pushes one value and only one of them runs, so the stack depth at done is the
    // same on both paths. The jump after the first branch keeps it from running into the second.
    Instruction *otherwise = label_new(ctx), *done = label_new(ctx);
    gen_expression(ctx, node->a);
    gen_jump_if_false(ctx, node->a, otherwise);
    gen_expression(ctx, node->b);
    emit_jump(ctx, OP_JUMP, node->line, done);
    label_place(ctx, otherwise, node->line);
    gen_expression(ctx, node->c);
    label_place(ctx, done, node->line);
}

static void gen_increment(CompileContext* ctx, const SyntaxNode* node, bool postfix) {
    int op = node->op == OP_TOK_INC ? OP_ADD : OP_SUB;
    gen_load(ctx, node->a);
    // With x at 5, x++ duplicates before adding: 5 5, then 5 6, and the store takes 6 and leaves
    // 5. The prefix form duplicates after adding, so 6 is both stored and left.
    if (postfix) emit_op(ctx, OP_DUP, node->line); // the result is the old value
    emit_op(ctx, OP_PUSH_1, node->line);
    emit_op(ctx, op, node->line);
    if (!postfix) emit_op(ctx, OP_DUP, node->line);
    gen_store(ctx, node->a);
}

static void gen_delete(CompileContext* ctx, const SyntaxNode* node) {
    const SyntaxNode* target = node->a;
    switch (target->kind) {
    case NODE_NAME:
        emit_op(ctx, OP_PUSH_NULL, node->line);
        gen_name(ctx, target, ACCESS_RELEASE);
        break;
    case NODE_MEMBER:
        // Only the object is evaluated, and for an element also its key; the member itself is not
        // loaded first.
        gen_expression(ctx, target->a);
        emit_name(ctx, OP_DELETE_MEMBER, node->line, target->name);
        break;
    case NODE_INDEX:
        gen_expression(ctx, target->a);
        gen_expression(ctx, target->b);
        emit_op(ctx, OP_DELETE_ELEMENT, node->line);
        break;
    default:
        // Nothing to delete: evaluate the operand and answer undefined.
        gen_expression(ctx, target);
        emit_op(ctx, OP_POP, node->line);
        emit_op(ctx, OP_PUSH_UNDEFINED, node->line);
        break;
    }
}

static void gen_unary(CompileContext* ctx, const SyntaxNode* node) {
    // Increment, decrement and delete work on the target itself, so they branch off before the
    // operand is evaluated as a plain value.
    switch (node->op) {
    case OP_TOK_INC:
    case OP_TOK_DEC: gen_increment(ctx, node, false); return;
    case KW_DELETE: gen_delete(ctx, node); return;
    default: break;
    }
    gen_expression(ctx, node->a);
    switch (node->op) {
    case '!': emit_op(ctx, OP_NOT, node->line); break;
    case '-': emit_op(ctx, OP_NEG, node->line); break;
    case '~':
        // There is no separate complement instruction in use here: x ^ -1 flips every bit, so ~5
        // becomes 5 ^ -1, which is -6.
        emit_const_integer(ctx, node->line, -1);
        emit_op(ctx, OP_BIT_XOR, node->line);
        break;
    case KW_TYPEOF: emit_op(ctx, OP_TYPE_OF, node->line); break;
    case KW_VOID:
        emit_op(ctx, OP_POP, node->line);
        emit_op(ctx, OP_PUSH_UNDEFINED, node->line);
        break;
    default: break; // unary + converts nothing
    }
}

// ---- calls, new, literals ----

static void gen_argument_list(CompileContext* ctx, const SyntaxNode* first, int count, int line) {
    for (const SyntaxNode* argument = first; argument; argument = argument->next) gen_expression(ctx, argument);
    // The count goes on top of the arguments. It must equal the length of the list, since gen_call
    // and gen_construct work out from the same number how many cells to remove.
    gen_push_integer(ctx, line, count);
}

static void gen_call(CompileContext* ctx, const SyntaxNode* node) {
    gen_argument_list(ctx, node->b, node->count, node->line);
    const SyntaxNode* callee = node->a;
    if (callee->kind == NODE_NAME) {
        // This is the same condition under which gen_name picks the scoped load, so a callee
        // loaded with load_scoped is also called with the scoped call. A declared name inside a
        // with block is called as an ordinary value.
        bool scoped = gen_with_open(ctx) && !scope_lookup(ctx, callee->name);
        gen_load(ctx, callee);
        if (scoped)
            emit_name(ctx, OP_CALL_SCOPED, node->line, callee->name);
        else
            emit_op(ctx, OP_CALL_VALUE, node->line);
    } else if (callee->kind == NODE_MEMBER) {
        gen_expression(ctx, callee->a);
        emit_name(ctx, OP_CALL_MEMBER, node->line, callee->name);
    } else {
        gen_expression(ctx, callee);
        emit_op(ctx, OP_CALL_VALUE, node->line);
    }
    // Removes the arguments, their count and the callee or object from beneath the result. For
    // f(a, b) that is 2 + 2 = 4 cells, and the result alone remains.
    emit_int(ctx, OP_POP_UNDER, node->line, node->count + 2);
}

// [arguments] count class new -> the new object alone.
void gen_construct(CompileContext* ctx, int count, int line) {
    emit_op(ctx, OP_CONSTRUCT, line);
    // pop_under keeps the top cell, so the swap has to bring the new object there first. With 3
    // arguments, 5 cells are then dropped from beneath it.
    emit_op(ctx, OP_SWAP, line);
    emit_int(ctx, OP_POP_UNDER, line, count + 2);
}

static void gen_new(CompileContext* ctx, const SyntaxNode* node) {
    gen_argument_list(ctx, node->b, node->count, node->line);
    gen_expression(ctx, node->a);
    gen_construct(ctx, node->count, node->line);
}

static void gen_array(CompileContext* ctx, const SyntaxNode* node) {
    for (const SyntaxNode* element = node->a; element; element = element->next) {
        // A hole still has to fill a cell, because the number of cells must match node->count.
        if (element->kind == NODE_EMPTY)
            emit_op(ctx, OP_PUSH_UNDEFINED, element->line);
        else
            gen_expression(ctx, element);
    }
    // The count is pushed negated, which sets a literal apart from a constructor call: [7] pushes
    // -1, while new Array(7) pushes 1. gen_construct still gets the positive count for its
    // cleanup.
    emit_int(ctx, OP_PUSH_INT, node->line, -node->count);
    emit_name(ctx, OP_LOAD_GLOBAL, node->line, "Array");
    gen_construct(ctx, node->count, node->line);
}

static void gen_object(CompileContext* ctx, const SyntaxNode* node) {
    emit_op(ctx, OP_PUSH_0, node->line);
    emit_name(ctx, OP_LOAD_GLOBAL, node->line, "Object");
    gen_construct(ctx, 0, node->line);
    for (const SyntaxNode* property = node->a; property; property = property->next) {
        // The object stays at the bottom throughout. Each property turns it into object, value,
        // object, then adds a key if needed; the store takes all but the first cell, ready for the
        // next property.
        emit_op(ctx, OP_DUP, property->line);
        gen_expression(ctx, property->a);
        emit_op(ctx, OP_SWAP, property->line);
        if (property->op == TOK_INTEGER) {
            gen_push_integer(ctx, property->line, property->integer);
            emit_op(ctx, OP_STORE_ELEMENT, property->line);
        } else if (property->op == TOK_STRING) {
            emit_const_string(ctx, property->line, property->text);
            emit_op(ctx, OP_STORE_ELEMENT, property->line);
        } else {
            emit_name(ctx, OP_STORE_MEMBER, property->line, property->name);
        }
    }
}

void gen_expression(CompileContext* ctx, const SyntaxNode* node) {
    compile_check_stack(ctx);
    int line = node->line;
    switch (node->kind) {
    case NODE_COMMA:
        gen_expression(ctx, node->a);
        emit_op(ctx, OP_POP, line);
        gen_expression(ctx, node->b);
        break;
    case NODE_ASSIGN: gen_assign(ctx, node); break;
    case NODE_CONDITIONAL: gen_conditional(ctx, node); break;
    case NODE_LOGICAL: gen_logical(ctx, node); break;
    case NODE_BITWISE:
    case NODE_EQUALITY:
    case NODE_RELATIONAL:
    case NODE_SHIFT:
    case NODE_MULTIPLICATIVE:
    case NODE_ADDITIVE:
        gen_expression(ctx, node->a);
        gen_expression(ctx, node->b);
        emit_op(ctx, binary_opcode(node->op), line);
        break;
    // Argument slot 0 holds this and slot 1 the argument count; declared parameters start at slot
    // 2, as gen_function assigns them.
    case NODE_THIS: emit_int(ctx, OP_LOAD_ARG, line, 0); break;
    case NODE_NULL: emit_op(ctx, OP_PUSH_NULL, line); break;
    case NODE_TRUE: emit_op(ctx, OP_PUSH_TRUE, line); break;
    case NODE_FALSE: emit_op(ctx, OP_PUSH_FALSE, line); break;
    case NODE_UNDEFINED: emit_op(ctx, OP_PUSH_UNDEFINED, line); break;
    case NODE_INTEGER:
        // Literals above 3 go in as constants rather than push_int, so their size is not bound by
        // an instruction operand.
        if (node->integer >= 0 && node->integer <= 3)
            gen_push_integer(ctx, line, node->integer);
        else
            emit_const_integer(ctx, line, node->integer);
        break;
    case NODE_DOUBLE: emit_const_double(ctx, line, node->number); break;
    case NODE_STRING: emit_const_string(ctx, line, node->text); break;
    case NODE_REGEX: emit_const_regex(ctx, line, node->regex); break;
    case NODE_NAME:
    case NODE_MEMBER:
    case NODE_INDEX: gen_load(ctx, node); break;
    case NODE_CALL: gen_call(ctx, node); break;
    case NODE_NEW: gen_new(ctx, node); break;
    case NODE_ARRAY: gen_array(ctx, node); break;
    case NODE_OBJECT: gen_object(ctx, node); break;
    case NODE_POSTFIX: gen_increment(ctx, node, true); break;
    case NODE_UNARY: gen_unary(ctx, node); break;
    default: compile_error(ctx, line, "syntax error: %s", "invalid expression");
    }
}
