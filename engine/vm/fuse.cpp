/*
 * A single left-to-right pass swaps the opcode words of common instruction runs for fused ones. At
 * each position a matcher tries fixed patterns on the decoded list and answers the fused word with
 * the run's length, or length 0. Matching reads only the decoded list, which stays unchanged, so
 * words already rewritten never influence later matches.
 */
#include "engine/vm/fuse.h"

namespace {

// Forms in the order of the enum rows.
enum { FORM_FF, FORM_KF, FORM_F, FORM_K, FORM_I };
// Each operator owns five consecutive enum entries in this order, so its first entry plus a form
// gives the opcode: FUSED_ADD_FF + FORM_K is FUSED_ADD_K.
enum { FORM_FF_JF, FORM_F_JF, FORM_K_JF, FORM_I_JF, FORM_JF };

int arithmetic_row(int op) {
    switch (op) {
#define VM_FUSED_ROW(name) case OP_##name: return FUSED_##name##_FF;
        VM_FUSED_ARITHMETIC(VM_FUSED_ROW)
#undef VM_FUSED_ROW
    default: return -1;
    }
}

int comparison_row(int op) {
    switch (op) {
#define VM_FUSED_ROW(name) case OP_##name: return FUSED_##name##_FF_JF;
        VM_FUSED_COMPARISON(VM_FUSED_ROW)
#undef VM_FUSED_ROW
    default: return -1;
    }
}

bool is_load(int op) { return op == OP_LOAD_LOCAL || op == OP_LOAD_ARG; }
bool is_store(int op) { return op == OP_STORE_LOCAL || op == OP_STORE_ARG; }
bool is_small_int(int op) { return op >= OP_PUSH_3 && op <= OP_PUSH_0; }
int small_int(int op) { return OP_PUSH_0 - op; }

// The fused opcode word for the run starting at code[i], and its length in
// instructions; 0 when none starts there.
struct Match {
    uint32_t word = 0;
    size_t length = 0;
};

Match match_at(const std::vector<DecodedInstruction>& code, size_t i) {
    auto op = [&](size_t k) { return i + k < code.size() ? code[i + k].op : -1; };
    auto run = [](int fused, size_t length, int immediate = 0) {
        return Match{(uint32_t)fused | ((uint32_t)immediate << 8), length};
    };
    int first = op(0);

    // Offsets are compared instead of raw operands, because local 0 and argument 0 share an
    // operand but lie at -64 and 16.
    if (is_load(first) && op(1) == OP_PUSH_1 && op(2) == OP_ADD && is_store(op(3)) &&
        frame_slot_offset(first, code[i].operand) == frame_slot_offset(op(3), code[i + 3].operand))
        return run(FUSED_INC, 4);

    // A comparison with its jump, the longest form first.
    if (is_load(first) && is_load(op(1)) && comparison_row(op(2)) >= 0 && op(3) == OP_JUMP_FALSE_BOOL)
        return run(comparison_row(op(2)) + FORM_FF_JF, 4);
    // A constant followed by a load has no form here: push_const, load, lt, jump leaves the push
    // alone and fuses from the load on as FUSED_LT_F_JF.
    if (comparison_row(op(1)) >= 0 && op(2) == OP_JUMP_FALSE_BOOL) {
        int row = comparison_row(op(1));
        if (is_load(first)) return run(row + FORM_F_JF, 3);
        if (first == OP_PUSH_CONST) return run(row + FORM_K_JF, 3);
        if (is_small_int(first)) return run(row + FORM_I_JF, 3, small_int(first));
    }
    if (comparison_row(first) >= 0 && op(1) == OP_JUMP_FALSE_BOOL) return run(comparison_row(first) + FORM_JF, 2);

    if (arithmetic_row(op(2)) >= 0 && is_load(op(1))) {
        if (is_load(first)) return run(arithmetic_row(op(2)) + FORM_FF, 3);
        if (first == OP_PUSH_CONST) return run(arithmetic_row(op(2)) + FORM_KF, 3);
    }
    if (arithmetic_row(op(1)) >= 0) {
        int row = arithmetic_row(op(1));
        if (is_load(first)) return run(row + FORM_F, 2);
        if (first == OP_PUSH_CONST) return run(row + FORM_K, 2);
        if (is_small_int(first)) return run(row + FORM_I, 2, small_int(first));
    }

    if (is_load(first) && is_store(op(1))) return run(FUSED_MOVE, 2);
    return Match{};
}

}  // namespace

void fuse_word_code(uint32_t* words, const std::vector<DecodedInstruction>& code, const std::vector<bool>& is_target) {
    size_t i = 0;
    while (i < code.size()) {
        Match m = match_at(code, i);
        bool whole = m.length > 0;
        // The check starts at 1 because a jump to the run's first instruction simply lands on the
        // fused opcode. If load b is a target in load a, load b, add, then load a stays plain and
        // the next step fuses the rest as FUSED_ADD_F.
        for (size_t k = 1; whole && k < m.length; k++) whole = !is_target[i + k];
        if (!whole) {
            i++;
            continue;
        }
        words[code[i].word] = m.word;
        i += m.length;
    }
}
