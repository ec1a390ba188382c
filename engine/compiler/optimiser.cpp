// The peephole optimiser: four passes that rewrite the instruction list in
// place, in this order: push/pop and constant conditions, jump threading,
// dead local stores, unreachable code.
#include <cstdint>
#include <vector>

#include "engine/compiler/assembler.h"

static void link_backwards(CompileContext* ctx) {
    Instruction* prev = nullptr;
    for (Instruction* i = ctx->first; i; i = i->next) {
        i->prev = prev;
        prev = i;
    }
    ctx->last = prev;
}

static void unlink(CompileContext* ctx, Instruction* i) {
    if (i->prev)
        i->prev->next = i->next;
    else
        ctx->first = i->next;
    if (i->next)
        i->next->prev = i->prev;
    else
        ctx->last = i->prev;
}

static bool is_pseudo(const Instruction* i) { return i->opcode == OP_LABEL || i->opcode == OP_FUNCTION_START; }

// ---- 1. push/pop and constant conditions ----

// Where a dup's copy is consumed and the original is then popped, neither
// is needed. The walk gives up where an instruction would read the original
// itself (the copy's stand-in would be gone), at calls and construction
// (they read a count of cells), at jumps, labels and markers.
static bool dup_walk_stops(const Instruction* i) {
    switch (i->opcode) {
    case OP_THROW_TOP:
    case OP_TRY_END:
    case OP_CONSTRUCT:
    case OP_RETURN_TOP:
    case OP_CALL_SCOPED:
    case OP_CALL_VALUE:
    case OP_CALL_MEMBER:
    case OP_DUP: return true;
    default: return is_pseudo(i) || opcode_is_jump(i->opcode);
    }
}

static void remove_dup_pop(CompileContext* ctx, Instruction* dup) {
    int depth = 2; // the original and its copy
    for (Instruction* i = dup->next; i && !dup_walk_stops(i); i = i->next) {
        if (depth - instruction_cells_read(i) < 1) return;
        depth += i->stack_effect;
        if (depth < 1) return;
        if (depth == 1) {
            if (i->next && i->next->opcode == OP_POP) {
                unlink(ctx, i->next);
                unlink(ctx, dup);
            }
            return;
        }
    }
}

static bool jumps_on_false(int opcode) { return opcode == OP_JUMP_FALSE || opcode == OP_JUMP_FALSE_BOOL; }
static bool jumps_on_true(int opcode) { return opcode == OP_JUMP_TRUE || opcode == OP_JUMP_TRUE_BOOL; }

static void pass_push_pop(CompileContext* ctx) {
    for (Instruction* i = ctx->first; i;) {
        Instruction* next = i->next;
        if (i->opcode == OP_DUP) remove_dup_pop(ctx, i);
        i = next;
    }
    for (Instruction* i = ctx->first; i && i->next;) {
        Instruction *a = i, *b = i->next;
        if (a->opcode == OP_POP_UNDER && b->opcode == OP_POP && a->integer < INT8_MAX) {
            a->opcode = OP_POP_N;
            a->integer += 1;
            a->stack_effect = -(int)a->integer;
            unlink(ctx, b);
            continue;
        }
        bool is_true = a->opcode == OP_PUSH_TRUE, is_false = a->opcode == OP_PUSH_FALSE;
        if ((is_true && jumps_on_false(b->opcode)) || (is_false && jumps_on_true(b->opcode))) {
            i = b->next; // the jump is never taken
            unlink(ctx, a);
            unlink(ctx, b);
            continue;
        }
        if ((is_false && jumps_on_false(b->opcode)) || (is_true && jumps_on_true(b->opcode))) {
            b->opcode = OP_JUMP; // always taken
            b->stack_effect = 0;
            b->line = a->line;
            i = b;
            unlink(ctx, a);
            continue;
        }
        i = b;
    }
}

// ---- 2. jump threading ----

static Instruction* first_real(Instruction* i) {
    while (i && is_pseudo(i)) i = i->next;
    return i;
}

static void pass_jump_threading(CompileContext* ctx) {
    for (Instruction* i = ctx->first; i; i = i->next) {
        if (!opcode_is_jump(i->opcode)) continue;
        Instruction* target = first_real(i->label);
        if (target && target->opcode == OP_JUMP) i->label = target->label;
    }
}

// ---- 3. dead local stores ----

enum { TRACKED_SLOTS = 32 };

struct Liveness {
    uint32_t locals, args;
};

static Liveness live_in(const Instruction* i) { return i ? Liveness{i->live_locals, i->live_args} : Liveness{0, 0}; }

// What is live after an instruction: its successors' entry sets, and inside
// a function with try blocks everything a handler may read, because any
// instruction may raise into a handler.
static Liveness live_out(const Instruction* i, const Instruction* end, Liveness handlers) {
    Liveness out = handlers;
    int flow = opcode_is_valid(i->opcode) ? opcode_info(i->opcode).flow : FLOW_NEXT;
    if (flow != FLOW_END && flow != FLOW_GOTO && i->next != end) {
        Liveness next = live_in(i->next);
        out.locals |= next.locals;
        out.args |= next.args;
    }
    if (opcode_is_jump(i->opcode)) {
        Liveness target = live_in(i->label);
        out.locals |= target.locals;
        out.args |= target.args;
    }
    return out;
}

static uint32_t slot_bit(int64_t slot) { return slot >= 0 && slot < TRACKED_SLOTS ? 1u << slot : 0; }

static Liveness transfer(const Instruction* i, Liveness out) {
    uint32_t bit = i->operand_kind == OPERAND_INT ? slot_bit(i->integer) : 0;
    switch (i->opcode) {
    case OP_LOAD_LOCAL:
    case OP_RELEASE_LOCAL: out.locals |= bit; break;
    case OP_STORE_LOCAL: out.locals &= ~bit; break;
    case OP_LOAD_ARG:
    case OP_RELEASE_ARG: out.args |= bit; break;
    case OP_STORE_ARG: out.args &= ~bit; break;
    case OP_LOAD_ARG_AT: out.args = ~0u; break; // reads an argument chosen at run time
    default: break;
    }
    return out;
}

static Liveness handler_liveness(Instruction* begin, Instruction* end);

static void compute_liveness(Instruction* begin, Instruction* end) {
    std::vector<Instruction*> order;
    for (Instruction* i = begin; i != end; i = i->next) {
        i->live_locals = i->live_args = 0;
        order.push_back(i);
    }
    for (bool changed = true; changed;) {
        changed = false;
        Liveness handlers = handler_liveness(begin, end);
        for (size_t k = order.size(); k-- > 0;) {
            Instruction* i = order[k];
            Liveness in = transfer(i, live_out(i, end, handlers));
            if (in.locals != i->live_locals || in.args != i->live_args) {
                i->live_locals = in.locals;
                i->live_args = in.args;
                changed = true;
            }
        }
    }
}

static Liveness handler_liveness(Instruction* begin, Instruction* end) {
    Liveness handlers{0, 0};
    for (Instruction* i = begin; i != end; i = i->next)
        if (i->opcode == OP_TRY_BEGIN) {
            handlers.locals |= i->label->live_locals;
            handlers.args |= i->label->live_args;
        }
    return handlers;
}

// Removes "store_local n; load_local n" where local n is dead afterwards:
// the value simply stays on the stack.
static void remove_dead_stores(CompileContext* ctx, Instruction* begin, Instruction* end) {
    compute_liveness(begin, end);
    Liveness handlers = handler_liveness(begin, end);
    for (Instruction* i = begin; i != end && i->next != end;) {
        Instruction* load = i->next;
        uint32_t bit = i->operand_kind == OPERAND_INT ? slot_bit(i->integer) : 0;
        if (i->opcode == OP_STORE_LOCAL && load->opcode == OP_LOAD_LOCAL && i->integer == load->integer && bit &&
            !(live_out(load, end, handlers).locals & bit)) {
            Instruction* after = load->next;
            unlink(ctx, i);
            unlink(ctx, load);
            i = after;
            continue;
        }
        i = load;
    }
}

// Each function runs from its start marker to the next one.
static void pass_dead_stores(CompileContext* ctx) {
    for (Instruction* begin = ctx->first; begin;) {
        Instruction* end = begin->next;
        while (end && end->opcode != OP_FUNCTION_START) end = end->next;
        remove_dead_stores(ctx, begin, end);
        begin = end;
    }
}

// ---- 4. unreachable code ----

static bool pass_unreachable_once(CompileContext* ctx) {
    bool changed = false;
    for (Instruction* i = ctx->first; i; i = i->next) i->revisit = false;
    for (Instruction* i = ctx->first; i; i = i->next)
        if (opcode_is_jump(i->opcode)) i->label->revisit = true; // targeted
    for (Instruction* i = ctx->first; i;) {
        Instruction* next = i->next;
        if (i->opcode == OP_LABEL && !i->revisit && i != ctx->last) {
            unlink(ctx, i);
            changed = true;
        } else if (i->opcode == OP_RETURN_TOP || i->opcode == OP_JUMP) {
            while (next && !is_pseudo(next)) {
                Instruction* dead = next;
                next = next->next;
                unlink(ctx, dead);
                changed = true;
            }
            if (i->opcode == OP_JUMP && i->label == i->next) {
                unlink(ctx, i);
                changed = true;
            }
        }
        i = next;
    }
    return changed;
}

static void pass_unreachable(CompileContext* ctx) {
    while (pass_unreachable_once(ctx)) {
    }
}

void assembler_optimise(CompileContext* ctx, uint32_t flags) {
    link_backwards(ctx);
    if (flags & COMPILE_PASS_PUSH_POP) pass_push_pop(ctx);
    if (flags & COMPILE_PASS_JUMP_THREADING) pass_jump_threading(ctx);
    if (flags & COMPILE_PASS_DEAD_STORES) pass_dead_stores(ctx);
    if (flags & COMPILE_PASS_UNREACHABLE) pass_unreachable(ctx);
}
