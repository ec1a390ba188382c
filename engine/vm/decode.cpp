/*
 * Turns the byte code of one function into word code in several passes that must run in order. The
 * first pass translates opcodes and operands and records which word each instruction byte became.
 * Jumps can only be resolved once that map is complete, and the depth analysis then follows the
 * resolved targets with a work list. Fusion and debug records come last, the latter using the same
 * byte-to-word map. Input that fails a check raises through the vm, so no function is returned for
 * it.
 */
#include "engine/vm/decode.h"

#include <cstring>
#include <vector>

#include "engine/vm/error.h"
#include "engine/vm/fuse.h"
#include "engine/vm/opcodes.h"
#include "engine/vm/vm.h"

namespace {

bool fusion_on = true;

[[noreturn]] void invalid(ScriptVM* vm) { vm_raise_message(vm, "Unimplemented Zelph Script bytecode"); }

uint32_t read_be32(const uint8_t* p) {
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

using Instruction = DecodedInstruction;

// The smallest and largest depth seen so far on paths into one instruction. The low end guards
// cell reads and local slots, the high end sets the stack size.
struct Range {
    int32_t low = -1, high = -1;  // -1: not reached yet
};

// Depth analysis over the instructions: the smallest and largest number of
// cells pushed below the frame at each instruction, over every path.
uint32_t check_depths(ScriptVM* vm, const std::vector<Instruction>& code, const std::vector<int32_t>& at_word,
                      uint32_t* argument_slots, uint32_t* widening) {
    std::vector<Range> ranges(code.size());
    std::vector<size_t> work;
    int32_t deepest = 0;
    // Merges a depth range into instruction i and queues it only when that widens what was known,
    // so loops settle. A loop that gains one cell per turn keeps raising high until it passes
    // kDecodeMaxDepth and is refused.
    auto reach = [&](size_t i, int32_t low, int32_t high) {
        Range& r = ranges[i];
        if (r.low >= 0 && low >= r.low && high <= r.high) return;
        r.low = r.low < 0 ? low : (low < r.low ? low : r.low);
        r.high = high > r.high ? high : r.high;
        if (r.high > kDecodeMaxDepth) invalid(vm);
        work.push_back(i);
    };
    reach(0, 0, 0);
    while (!work.empty()) {
        size_t i = work.back();
        work.pop_back();
        const Instruction& in = code[i];
        // Copied, because reach may widen this same entry when an instruction jumps to itself.
        Range r = ranges[i];
        // The low end decides: with a range of 1 to 3, an instruction that reads two cells is
        // refused, since one path brings only one.
        if (r.low < opcode_cells_read(in.op, in.operand)) invalid(vm);
        switch (in.op) {
        case OP_LOAD_LOCAL: case OP_STORE_LOCAL: case OP_RELEASE_LOCAL:
            if (in.operand < 0 || in.operand >= r.low) invalid(vm);
            break;
        case OP_LOAD_ARG: case OP_STORE_ARG: case OP_RELEASE_ARG:
            if (in.operand < 0) invalid(vm);
            if ((uint32_t)in.operand + 1 > *argument_slots) *argument_slots = (uint32_t)in.operand + 1;
            break;
        case OP_ENSURE_ARGS:
            if (in.operand > 0 && (uint32_t)in.operand > *widening) *widening = (uint32_t)in.operand;
            break;
        case OP_RESERVE_LOCALS: case OP_POP_UNDER: case OP_POP_N:
            if (in.operand < 0) invalid(vm);
            break;
        default: break;
        }
        const OpcodeInfo& info = opcode_info(in.op);
        int32_t effect = opcode_stack_effect(in.op, in.operand);
        int32_t low = r.low + effect, high = r.high + effect;
        if (high > deepest) deepest = high;
        if (r.high + 1 > deepest) deepest = r.high + 1;  // calls push their result, handlers the thrown value
        switch (info.flow) {
        case FLOW_END: break;
        case FLOW_GOTO: reach((size_t)at_word[in.operand], low, high); break;
        case FLOW_BRANCH:
            reach((size_t)at_word[in.operand], low, high);
            reach(i + 1, low, high);
            break;
        case FLOW_HANDLER:
            // The handler is entered with the stack as it was here plus the thrown value, so both
            // ends grow by one whatever the effect of the instruction.
            reach((size_t)at_word[in.operand], r.low + 1, r.high + 1);
            reach(i + 1, low, high);
            break;
        default: reach(i + 1, low, high); break;
        }
    }
    return (uint32_t)deepest;
}

void read_debug(ScriptVM* vm, FunctionCode* f, const uint8_t* debug, size_t length, size_t code_start,
                size_t code_length, const std::vector<int32_t>& word_of_byte) {
    std::vector<LineEntry> lines;
    bool named = false;
    size_t p = 0;
    while (p < length) {
        uint8_t kind = debug[p++];
        if (kind == 1) {
            if (length - p < 4) invalid(vm);
            uint32_t n = read_be32(debug + p);
            p += 4;
            if (n > length - p) invalid(vm);
            free(f->file_name);
            f->file_name = (char*)vm_malloc(vm, (size_t)n + 1);
            memcpy(f->file_name, debug + p, n);
            f->file_name[n] = 0;
            named = true;
            p += n;
        } else if (kind == 2) {
            if (length - p < 8) invalid(vm);
            uint32_t offset = read_be32(debug + p), line = read_be32(debug + p + 4);
            p += 8;
            if (offset < code_start) continue;
            // Byte code_length itself is accepted, as the map has an entry there for the appended
            // halt. With code_start 100 and length 20, a record at 99 is skipped, 120 maps to the
            // halt and 121 ends the reading.
            if (offset - code_start > code_length) break;
            int32_t word = word_of_byte[offset - code_start];
            if (word < 0) continue;
            lines.push_back(LineEntry{f->words + word, line});
        } else {
            invalid(vm);
        }
    }
    if (!named) f->file_name = vm_strdup(vm, "unknown");
    if (!lines.empty()) {
        f->lines = (LineEntry*)vm_malloc(vm, lines.size() * sizeof(LineEntry));
        memcpy(f->lines, lines.data(), lines.size() * sizeof(LineEntry));
        f->line_count = (uint32_t)lines.size();
    }
}

}  // namespace

void vm_decode_set_fusion(bool on) { fusion_on = on; }

FunctionCode* vm_decode_code(ScriptVM* vm, const uint8_t* code, size_t length, uint32_t constant_base,
                             const uint8_t* debug, size_t debug_length, size_t code_start) {
    if (length > kHeapMaxRequest) invalid(vm);
    FunctionCode* f = (FunctionCode*)heap_alloc_destroyable(vm, sizeof(FunctionCode));
    f->finalizer = function_code_finalize;
    // An instruction takes at least one byte and yields at most two words, so twice the length
    // plus the halt fits.
    f->words = (uint32_t*)vm_calloc(vm, length * 2 + 2, sizeof(uint32_t));

    // word_of_byte[offset]: the opcode word of the instruction at that byte
    // offset (length: the appended halt), -1 elsewhere.
    std::vector<int32_t> word_of_byte(length + 1, -1);
    std::vector<Instruction> instructions;
    std::vector<size_t> jump_ends;  // byte offset after each jump, by instruction
    uint32_t w = 0;
    size_t p = 0;
    while (p < length) {
        int op = code[p];
        // A byte that is no opcode is stepped over and its map entry stays -1, so a jump to it is
        // refused.
        if (!opcode_is_valid(op)) {
            p++;
            continue;
        }
        const OpcodeInfo& info = opcode_info(op);
        size_t size = 1 + (size_t)operand_size(info.operand);
        if (size > length - p) invalid(vm);
        int32_t operand = opcode_read_operand(code + p, info.operand);
        word_of_byte[p] = (int32_t)w;
        // The list keeps the operand as read, because check_depths compares slot numbers and not
        // the translated offsets put into words.
        instructions.push_back(Instruction{w, op, operand});
        jump_ends.push_back(p + size);
        f->words[w++] = (uint32_t)op;
        if (info.operand != OPND_NONE) {
            uint32_t word = (uint32_t)operand;
            if (info.operand == OPND_ATOM) {
                // Added in 64 bits so a huge operand cannot wrap into range: operand 4294967295
                // with base 5 gives 4294967300, where 32 bits would give 4.
                uint64_t index = (uint64_t)(uint32_t)operand + constant_base;
                if (index >= vm->constant_count || vm->constants[index].tag != TagAtom) invalid(vm);
                word = vm->constants[index].u.atom;
            } else if (info.operand == OPND_CONST) {
                uint64_t index = (uint64_t)(uint32_t)operand + constant_base;
                if (index >= vm->constant_count) invalid(vm);
                word = (uint32_t)index;
            } else if (op == OP_LOAD_LOCAL || op == OP_STORE_LOCAL || op == OP_RELEASE_LOCAL ||
                       op == OP_LOAD_ARG || op == OP_STORE_ARG || op == OP_RELEASE_ARG) {
                word = (uint32_t)frame_slot_offset(op, operand);
            }
            f->words[w++] = word;
        }
        p += size;
    }
    word_of_byte[length] = (int32_t)w;
    instructions.push_back(Instruction{w, OP_HALT, 0});
    jump_ends.push_back(length + 1);
    f->words[w++] = OP_HALT;
    f->word_count = w;

    // Jumps: byte offsets relative to the end of the instruction become word
    // offsets relative to the word after the operand.
    std::vector<int32_t> at_word(w + 1, -1);
    for (size_t i = 0; i < instructions.size(); i++) at_word[instructions[i].word] = (int32_t)i;
    for (size_t i = 0; i + 1 < instructions.size(); i++) {
        Instruction& in = instructions[i];
        if (opcode_info(in.op).operand != OPND_JUMP) continue;
        // A jump that ends at byte 5 with operand -5 targets byte 0. Targets inside an instruction
        // have map entry -1 and are refused, while the byte just past the code means the appended
        // halt.
        int64_t target = (int64_t)jump_ends[i] + in.operand;
        if (target < 0 || target > (int64_t)length || word_of_byte[(size_t)target] < 0) invalid(vm);
        uint32_t target_word = (uint32_t)word_of_byte[(size_t)target];
        // From a jump at word 6 to word 2 the stored offset is 2 - 8 = -6, while the list entry
        // gets the absolute word 2 for the later passes.
        f->words[in.word + 1] = (uint32_t)((int32_t)target_word - (int32_t)(in.word + 2));
        in.operand = (int32_t)target_word;
    }
    f->max_stack = check_depths(vm, instructions, at_word, &f->argument_slots, &f->widening);

    std::vector<bool> is_target(instructions.size(), false);
    for (const Instruction& in : instructions)
        if (opcode_info(in.op).operand == OPND_JUMP) is_target[(size_t)at_word[in.operand]] = true;
    if (fusion_on) fuse_word_code(f->words, instructions, is_target);
    if (debug) read_debug(vm, f, debug, debug_length, code_start, length, word_of_byte);
    return f;
}
