// The Zelph Script instruction set: one table that generates the opcode
// enum, the names, the operand formats, the stack effects, the disassembler
// and the interpreter's dispatch.
//
// Opcodes are the printable bytes 33..112. In a compiled image every
// instruction is one opcode byte and a big-endian operand of 0, 1, 2 or 4
// bytes; the loader turns that into word code (one 32-bit word for the
// opcode, one for the operand).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Operand formats.
//   NONE   no operand
//   BYTE   signed 8-bit (slot, count, rotate depth)
//   HALF   signed 16-bit (local slot, local count)
//   JUMP   32-bit jump offset
//   ATOM   32-bit constant index of an identifier, executed as its atom
//   INT    32-bit integer, sign-extended when pushed
//   CONST  32-bit constant index
enum OperandFormat : uint8_t {
    OPND_NONE,
    OPND_BYTE,
    OPND_HALF,
    OPND_JUMP,
    OPND_ATOM,
    OPND_INT,
    OPND_CONST,
};

// Stack effect in cells. Most opcodes have a fixed effect; a few depend on
// their operand (pop_n removes n cells) or leave the instruction flow
// (throw, return, halt), where no following depth exists.
enum : int8_t {
    STACK_PLUS_OPERAND = 100,   // reserve_locals n: +n
    STACK_MINUS_OPERAND = -100, // pop_under n, pop_n n: -n
    STACK_LEAVES = 101,         // control does not reach the next instruction
};

// Control flow classes, for the optimiser, the depth checker and the
// disassembler.
enum FlowKind : uint8_t {
    FLOW_NEXT,    // falls through
    FLOW_BRANCH,  // conditional jump: target or next
    FLOW_GOTO,    // unconditional jump
    FLOW_HANDLER, // try_begin: next, and the handler at the target
    FLOW_END,     // throw, return, halt
};

// X(code, NAME, "name", operand format, stack effect, flow, collection check)
// "check" marks the opcodes after which the interpreter may collect garbage
// and call the context's hook.
// clang-format off
#define VM_OPCODE_TABLE(X)                                                      \
  X(33, CALL_SCOPED, "call_scoped", OPND_ATOM, 1, FLOW_NEXT, 1)                 \
  X(34, LOAD_SCOPED, "load_scoped", OPND_ATOM, 1, FLOW_NEXT, 0)                 \
  X(35, ADD_2, "add_2", OPND_NONE, 0, FLOW_NEXT, 0)                             \
  X(36, ADD_1, "add_1", OPND_NONE, 0, FLOW_NEXT, 0)                             \
  X(37, JUMP_TRUE_BOOL, "jump_true_bool", OPND_JUMP, -1, FLOW_BRANCH, 0)        \
  X(38, JUMP_FALSE_BOOL, "jump_false_bool", OPND_JUMP, -1, FLOW_BRANCH, 0)      \
  X(39, THROW_TOP, "throw_top", OPND_NONE, STACK_LEAVES, FLOW_END, 0)           \
  X(40, TRY_END, "try_end", OPND_BYTE, 0, FLOW_NEXT, 0)                         \
  X(41, TRY_BEGIN, "try_begin", OPND_JUMP, 0, FLOW_HANDLER, 0)                  \
  X(42, WITH_END, "with_end", OPND_BYTE, 0, FLOW_NEXT, 0)                       \
  X(43, WITH_BEGIN, "with_begin", OPND_NONE, -1, FLOW_NEXT, 0)                  \
  X(44, LOAD_ARG_AT, "load_arg_at", OPND_NONE, 0, FLOW_NEXT, 0)                 \
  X(45, ENSURE_ARGS, "ensure_args", OPND_BYTE, -1, FLOW_NEXT, 0)                \
  X(46, RESERVE_LOCALS, "reserve_locals", OPND_HALF, STACK_PLUS_OPERAND,        \
    FLOW_NEXT, 0)                                                               \
  X(47, DELETE_ELEMENT, "delete_element", OPND_NONE, -1, FLOW_NEXT, 0)          \
  X(48, DELETE_MEMBER, "delete_member", OPND_ATOM, 0, FLOW_NEXT, 0)             \
  X(49, CONSTRUCT, "construct", OPND_NONE, 1, FLOW_NEXT, 1)                     \
  X(50, TYPE_OF, "type_of", OPND_NONE, 0, FLOW_NEXT, 1)                         \
  X(51, RETURN_TOP, "return_top", OPND_NONE, STACK_LEAVES, FLOW_END, 0)         \
  X(52, CALL_VALUE, "call_value", OPND_NONE, 1, FLOW_NEXT, 1)                   \
  X(53, JUMP, "jump", OPND_JUMP, 0, FLOW_GOTO, 0)                               \
  X(54, CALL_MEMBER, "call_member", OPND_ATOM, 1, FLOW_NEXT, 1)                 \
  X(55, JUMP_TRUE, "jump_true", OPND_JUMP, -1, FLOW_BRANCH, 0)                  \
  X(56, JUMP_FALSE, "jump_false", OPND_JUMP, -1, FLOW_BRANCH, 0)                \
  X(57, USHR, "ushr", OPND_NONE, -1, FLOW_NEXT, 0)                              \
  X(58, SHR, "shr", OPND_NONE, -1, FLOW_NEXT, 0)                                \
  X(59, SHL, "shl", OPND_NONE, -1, FLOW_NEXT, 0)                                \
  X(60, BIT_XOR, "bit_xor", OPND_NONE, -1, FLOW_NEXT, 0)                        \
  X(61, BIT_OR, "bit_or", OPND_NONE, -1, FLOW_NEXT, 0)                          \
  X(62, NOT, "not", OPND_NONE, 0, FLOW_NEXT, 0)                                 \
  X(63, BIT_AND, "bit_and", OPND_NONE, -1, FLOW_NEXT, 0)                        \
  X(64, NEG, "neg", OPND_NONE, 0, FLOW_NEXT, 0)                                 \
  X(65, MOD, "mod", OPND_NONE, -1, FLOW_NEXT, 0)                                \
  X(66, DIV, "div", OPND_NONE, -1, FLOW_NEXT, 0)                                \
  X(67, MUL, "mul", OPND_NONE, -1, FLOW_NEXT, 0)                                \
  X(68, ADD, "add", OPND_NONE, -1, FLOW_NEXT, 1)                                \
  X(69, SUB, "sub", OPND_NONE, -1, FLOW_NEXT, 0)                                \
  X(70, STRICT_NE, "strict_ne", OPND_NONE, -1, FLOW_NEXT, 0)                    \
  X(71, STRICT_EQ, "strict_eq", OPND_NONE, -1, FLOW_NEXT, 0)                    \
  X(72, GE, "ge", OPND_NONE, -1, FLOW_NEXT, 0)                                  \
  X(73, LE, "le", OPND_NONE, -1, FLOW_NEXT, 0)                                  \
  X(74, GT, "gt", OPND_NONE, -1, FLOW_NEXT, 0)                                  \
  X(75, LT, "lt", OPND_NONE, -1, FLOW_NEXT, 0)                                  \
  X(76, NE, "ne", OPND_NONE, -1, FLOW_NEXT, 0)                                  \
  X(77, EQ, "eq", OPND_NONE, -1, FLOW_NEXT, 0)                                  \
  X(78, NEXT_KEY, "next_key", OPND_NONE, 0, FLOW_NEXT, 0)                       \
  X(79, STORE_ELEMENT, "store_element", OPND_NONE, -3, FLOW_NEXT, 1)            \
  X(80, LOAD_ELEMENT, "load_element", OPND_NONE, -1, FLOW_NEXT, 0)              \
  X(81, STORE_MEMBER, "store_member", OPND_ATOM, -2, FLOW_NEXT, 1)              \
  X(82, LOAD_MEMBER, "load_member", OPND_ATOM, 0, FLOW_NEXT, 0)                 \
  X(83, STORE_LOCAL, "store_local", OPND_HALF, -1, FLOW_NEXT, 0)                \
  X(84, LOAD_LOCAL, "load_local", OPND_HALF, 1, FLOW_NEXT, 0)                   \
  X(85, STORE_ARG, "store_arg", OPND_BYTE, -1, FLOW_NEXT, 0)                    \
  X(86, LOAD_ARG, "load_arg", OPND_BYTE, 1, FLOW_NEXT, 0)                       \
  X(87, STORE_GLOBAL, "store_global", OPND_ATOM, -1, FLOW_NEXT, 0)              \
  X(88, LOAD_GLOBAL, "load_global", OPND_ATOM, 1, FLOW_NEXT, 0)                 \
  X(89, PUSH_INT, "push_int", OPND_INT, 1, FLOW_NEXT, 0)                        \
  X(90, PUSH_3, "push_3", OPND_NONE, 1, FLOW_NEXT, 0)                           \
  X(91, PUSH_2, "push_2", OPND_NONE, 1, FLOW_NEXT, 0)                           \
  X(92, PUSH_1, "push_1", OPND_NONE, 1, FLOW_NEXT, 0)                           \
  X(93, PUSH_0, "push_0", OPND_NONE, 1, FLOW_NEXT, 0)                           \
  X(94, PUSH_UNDEFINED, "push_undefined", OPND_NONE, 1, FLOW_NEXT, 0)           \
  X(95, PUSH_FALSE, "push_false", OPND_NONE, 1, FLOW_NEXT, 0)                   \
  X(96, PUSH_TRUE, "push_true", OPND_NONE, 1, FLOW_NEXT, 0)                     \
  X(97, PUSH_NULL, "push_null", OPND_NONE, 1, FLOW_NEXT, 0)                     \
  X(98, PUSH_CONST, "push_const", OPND_CONST, 1, FLOW_NEXT, 0)                  \
  X(99, ROTATE, "rotate", OPND_BYTE, 0, FLOW_NEXT, 0)                           \
  X(100, SWAP, "swap", OPND_NONE, 0, FLOW_NEXT, 0)                              \
  X(101, POP_UNDER, "pop_under", OPND_BYTE, STACK_MINUS_OPERAND, FLOW_NEXT, 0)  \
  X(102, POP_N, "pop_n", OPND_BYTE, STACK_MINUS_OPERAND, FLOW_NEXT, 0)          \
  X(103, POP, "pop", OPND_NONE, -1, FLOW_NEXT, 0)                               \
  X(104, DUP, "dup", OPND_NONE, 1, FLOW_NEXT, 0)                                \
  X(105, NOP, "nop", OPND_NONE, 0, FLOW_NEXT, 0)                                \
  X(106, HALT, "halt", OPND_NONE, STACK_LEAVES, FLOW_END, 0)                    \
  X(107, SLEEP, "sleep", OPND_NONE, 0, FLOW_NEXT, 0)                            \
  X(108, STORE_SCOPED, "store_scoped", OPND_ATOM, -1, FLOW_NEXT, 1)             \
  X(109, DELETE_SCOPED, "delete_scoped", OPND_ATOM, 0, FLOW_NEXT, 0)            \
  X(110, RELEASE_GLOBAL, "release_global", OPND_ATOM, 0, FLOW_NEXT, 0)          \
  X(111, RELEASE_LOCAL, "release_local", OPND_HALF, 0, FLOW_NEXT, 0)            \
  X(112, RELEASE_ARG, "release_arg", OPND_BYTE, 0, FLOW_NEXT, 0)
// clang-format on

enum VmOpcode : int {
#define VM_OPCODE_ENUM(code, NAME, name, operand, effect, flow, check) OP_##NAME = code,
    VM_OPCODE_TABLE(VM_OPCODE_ENUM)
#undef VM_OPCODE_ENUM
};

enum : int {
    OPCODE_FIRST = 33,
    OPCODE_LAST = 112,
    OPCODE_COUNT = OPCODE_LAST - OPCODE_FIRST + 1, // 80
};

// One row of the table.
struct OpcodeInfo {
    const char* name;
    OperandFormat operand;
    int8_t stack_effect; // cells, or one of the STACK_ markers
    FlowKind flow;
    bool collection_check;
};

// Whether the table lists OPCODE_FIRST..OPCODE_LAST in order without gaps
// (the interpreter's dispatch table relies on it).
constexpr bool opcode_table_is_contiguous() {
#define VM_OPCODE_CODE(code, NAME, name, operand, effect, flow, check) code,
    constexpr int codes[] = {VM_OPCODE_TABLE(VM_OPCODE_CODE)};
#undef VM_OPCODE_CODE
    if (sizeof(codes) / sizeof(codes[0]) != OPCODE_COUNT) return false;
    for (int i = 0; i < OPCODE_COUNT; i++)
        if (codes[i] != OPCODE_FIRST + i) return false;
    return true;
}

inline bool opcode_is_valid(int op) { return op >= OPCODE_FIRST && op <= OPCODE_LAST; }

// The row of a valid opcode (see opcode_is_valid).
const OpcodeInfo& opcode_info(int op);

// Name of the opcode, "?" for a byte outside the instruction set.
const char* opcode_name(int op);

// Encoded operand size in bytes: 0, 1, 2 or 4.
int operand_size(OperandFormat format);
inline int opcode_operand_size(int op) { return operand_size(opcode_info(op).operand); }

// Change of the stack depth made by one instruction with this operand
// (operand ignored for the fixed effects). Meaningless for FLOW_END opcodes.
int opcode_stack_effect(int op, int32_t operand);

// Cells an instruction reads from the top of the stack (consumed or
// replaced); calls and construction read at least their count and callee.
int opcode_cells_read(int op, int32_t operand);

// Reads the big-endian operand of the instruction at bytes[0] (the opcode).
// The caller has checked that the whole instruction lies in the buffer.
int32_t opcode_read_operand(const uint8_t* bytes, OperandFormat format);

// Appends a readable listing of image byte code to out, one instruction a
// line: "<offset>: <name> <operand>", jump targets as absolute offsets.
// A truncated last instruction and bytes outside the instruction set are
// listed as such rather than read past the end.
void opcode_disassemble(const uint8_t* code, size_t length, std::string& out);
