// Opcode rows, operand decoding and the byte-code disassembler, all
// generated from VM_OPCODE_TABLE.
#include "engine/vm/opcodes.h"

#include <cstdio>

// Expands the opcode table into an array of rows and answers questions about single instructions
// from it: name, operand width, stack effect, cells read. Rows sit in opcode order, so a lookup is
// one subtraction and an index. The disassembler walks a byte image by these answers, checking the
// opcode and then the remaining length before it decodes an operand.
static const OpcodeInfo opcode_rows[OPCODE_COUNT] = {
#define VM_OPCODE_ROW(code, NAME, name, operand, effect, flow, check) {name, operand, effect, flow, check != 0},
    VM_OPCODE_TABLE(VM_OPCODE_ROW)
#undef VM_OPCODE_ROW
};

// The table must list every opcode once, in order.
#define VM_OPCODE_ORDER(code, NAME, name, operand, effect, flow, check) +1
// Expands to 0 +1 +1 and so on, which counts the rows only; their order is what
// opcode_table_is_contiguous in opcodes.h tests.
static_assert(0 VM_OPCODE_TABLE(VM_OPCODE_ORDER) == OPCODE_COUNT, "one row per opcode");
#undef VM_OPCODE_ORDER

// Has no range check: op 33 is row 0 and op 112 is row 79, so callers must test opcode_is_valid
// first.
const OpcodeInfo& opcode_info(int op) { return opcode_rows[op - OPCODE_FIRST]; }

const char* opcode_name(int op) { return opcode_is_valid(op) ? opcode_info(op).name : "?"; }

int operand_size(OperandFormat format) {
    switch (format) {
    case OPND_NONE: return 0;
    case OPND_BYTE: return 1;
    case OPND_HALF: return 2;
    default: return 4;
    }
}

int opcode_stack_effect(int op, int32_t operand) {
    int effect = opcode_info(op).stack_effect;
    // The markers have to be tested before the plain return, or reserve_locals 3 would report +100
    // instead of +3.
    if (effect == STACK_PLUS_OPERAND) return operand;
    if (effect == STACK_MINUS_OPERAND) return -operand;
    if (effect == STACK_LEAVES) return 0;
    return effect;
}

int opcode_cells_read(int op, int32_t operand) {
    switch (op) {
    case OP_USHR: case OP_SHR: case OP_SHL: case OP_BIT_XOR: case OP_BIT_OR: case OP_BIT_AND: case OP_MOD:
    case OP_DIV: case OP_MUL: case OP_ADD: case OP_SUB: case OP_STRICT_NE: case OP_STRICT_EQ: case OP_GE:
    case OP_LE: case OP_GT: case OP_LT: case OP_NE: case OP_EQ: case OP_DELETE_ELEMENT: case OP_NEXT_KEY:
    case OP_LOAD_ELEMENT: case OP_STORE_MEMBER: case OP_SWAP: case OP_CALL_SCOPED: case OP_CALL_VALUE:
    case OP_CALL_MEMBER: case OP_CONSTRUCT:
        return 2;
    case OP_STORE_ELEMENT: return 3;
    case OP_ROTATE: return operand < 0 ? -operand : operand;
    // One cell more than it removes: pop_under 2 needs 3 cells on the stack although its effect is
    // -2.
    case OP_POP_UNDER: return operand + 1;
    case OP_POP_N: return operand;
    case OP_RESERVE_LOCALS: case OP_TRY_END: case OP_TRY_BEGIN: case OP_WITH_END: case OP_JUMP: case OP_NOP:
    case OP_HALT: case OP_SLEEP: case OP_LOAD_SCOPED: case OP_LOAD_LOCAL: case OP_LOAD_ARG: case OP_LOAD_GLOBAL:
    case OP_PUSH_INT: case OP_PUSH_3: case OP_PUSH_2: case OP_PUSH_1: case OP_PUSH_0: case OP_PUSH_UNDEFINED:
    case OP_PUSH_FALSE: case OP_PUSH_TRUE: case OP_PUSH_NULL: case OP_PUSH_CONST:
        return 0;
    default: return 1;
    }
}

int32_t opcode_read_operand(const uint8_t* bytes, OperandFormat format) {
    const uint8_t* p = bytes + 1;
    switch (format) {
    case OPND_NONE: return 0;
    case OPND_BYTE: return (int8_t)p[0];
    // The cast through int16_t extends the sign: bytes FF FE make 0xFFFE, which is -2.
    case OPND_HALF: return (int16_t)(uint16_t)((p[0] << 8) | p[1]);
    default: return (int32_t)(((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3]);
    }
}

static void append_format(std::string& out, const char* format, long long a, long long b = 0) {
    char line[96];
    snprintf(line, sizeof line, format, a, b);
    out += line;
}

void opcode_disassemble(const uint8_t* code, size_t length, std::string& out) {
    size_t pos = 0;
    while (pos < length) {
        int op = code[pos];
        append_format(out, "%6lld: ", (long long)pos);
        if (!opcode_is_valid(op)) {
            append_format(out, "db 0x%02llx\n", op);
            pos++;
            continue;
        }
        const OpcodeInfo& info = opcode_info(op);
        size_t size = 1 + operand_size(info.operand);
        // Has to precede opcode_read_operand, which is given no length: a push_int has size 5, so
        // with 3 bytes left it is listed as truncated.
        if (pos + size > length) {
            out += info.name;
            out += " <truncated>\n";
            break;
        }
        out += info.name;
        int32_t operand = opcode_read_operand(code + pos, info.operand);
        switch (info.operand) {
        case OPND_NONE: break;
        // Offsets count from the end of the instruction: a jump at 10 takes 5 bytes, so operand
        // -15 lists target 0.
        case OPND_JUMP: append_format(out, " -> %lld", (long long)(pos + size) + operand); break;
        case OPND_ATOM: append_format(out, " name#%lld", operand); break;
        case OPND_CONST: append_format(out, " const#%lld", operand); break;
        default: append_format(out, " %lld", operand); break;
        }
        out += '\n';
        pos += size;
    }
}
