// Fused word code: one dispatch for a common run of instructions.
//
// After the decoder has proved a function's code, it replaces the opcode word
// of each common run (two loads and an operator, an operator with a local or
// a constant operand, a comparison and the conditional jump after it, a move
// between slots, an increment of a slot) with a fused opcode. The run's other
// words stay as they were. A fused handler does the whole run when its
// operands are integers or doubles and skips the run's words; for anything
// else it runs the run's first instruction and execution carries on through
// the original words, so every rule (conversions, warnings, collection
// checks) stays in one place. No jump target lies inside a run.
//
// Operand words of fused runs:
//   slot loads and stores  the cell's byte offset from the frame pointer
//                          (locals and arguments alike; the decoder
//                          writes every slot operand that way)
//   push_const             the absolute constant index
//   push_0..push_3         none: the fused opcode word carries the integer in
//                          its upper 24 bits
#pragma once

#include <cstdint>
#include <vector>

#include "engine/vm/opcodes.h"

// Operators with fused forms. Arithmetic forms leave the result on the stack:
//   _FF  load a; load b; op        pushes a op b
//   _KF  push_const k; load b; op  pushes k op b
//   _F   load b; op                top op b
//   _K   push_const k; op          top op k
//   _I   push_N; op                top op N
// Comparison forms end with the jump_false_bool after them:
//   _FF_JF, _F_JF, _K_JF, _I_JF as above, _JF  op; jump_false_bool
#define VM_FUSED_ARITHMETIC(X) \
    X(ADD) X(SUB) X(MUL) X(DIV) X(MOD) X(BIT_AND) X(BIT_OR) X(BIT_XOR) X(SHL) X(SHR)
#define VM_FUSED_COMPARISON(X) X(LT) X(GT) X(LE) X(GE) X(EQ) X(NE) X(STRICT_EQ) X(STRICT_NE)

enum FusedOpcode : int {
    FUSED_FIRST = OPCODE_LAST + 1,
    FUSED_MOVE = FUSED_FIRST,  // load a; store b
    FUSED_INC,                 // load a; push_1; add; store a
#define VM_FUSED_ARITHMETIC_ENUM(op) FUSED_##op##_FF, FUSED_##op##_KF, FUSED_##op##_F, FUSED_##op##_K, FUSED_##op##_I,
    VM_FUSED_ARITHMETIC(VM_FUSED_ARITHMETIC_ENUM)
#undef VM_FUSED_ARITHMETIC_ENUM
#define VM_FUSED_COMPARISON_ENUM(op) \
    FUSED_##op##_FF_JF, FUSED_##op##_F_JF, FUSED_##op##_K_JF, FUSED_##op##_I_JF, FUSED_##op##_JF,
    VM_FUSED_COMPARISON(VM_FUSED_COMPARISON_ENUM)
#undef VM_FUSED_COMPARISON_ENUM
    FUSED_END,
};
static_assert(FUSED_END <= 256, "fused opcodes fit the dispatch byte");

// The byte offset from the frame pointer of a local or argument slot.
inline int32_t frame_slot_offset(int op, int32_t slot) {
    bool local = op == OP_LOAD_LOCAL || op == OP_STORE_LOCAL || op == OP_RELEASE_LOCAL;
    return (local ? -(slot + 4) : slot + 1) * 16;
}

struct DecodedInstruction {
    uint32_t word;    // index of the opcode word
    int op;
    int32_t operand;  // as decoded (jumps: word index of the target)
};

// Rewrites the opcode words of the fusable runs in `code` (in word order).
// is_target[i]: instruction i is reached by a jump or a handler.
void fuse_word_code(uint32_t* words, const std::vector<DecodedInstruction>& code, const std::vector<bool>& is_target);
