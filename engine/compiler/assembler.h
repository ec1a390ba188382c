// The assembler back end: the instruction list that the code generator
// appends to, the optimising passes, the byte layout and the writer of the
// compiled-script image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/compiler/compile_context.h"
#include "engine/vm/opcodes.h"

// Pseudo-instructions: they carry no code.
enum { OP_FUNCTION_START = 1000, OP_LABEL = 1001 };

enum OperandKind : int {
    OPERAND_NONE = 0,
    OPERAND_INT = 3,     // integer: slot, count or push_int value; integer constant
    OPERAND_STRING = 4,  // string constant (UTF-16 text)
    OPERAND_DOUBLE = 5,  // double constant
    OPERAND_NAME = 10,   // identifier or function name (ANSI)
    OPERAND_REGEX = 11,  // regular-expression constant
    OPERAND_LABEL = 255, // jump target
};

// One instruction, or a function-start marker (name), or a label (its
// number in `integer`).
struct Instruction {
    int opcode;
    int line;
    int size; // encoded bytes: 1, 2, 3 or 5; 0 for the pseudo-instructions
    int operand_kind;
    union {
        int64_t integer;
        double number;
        const char* name;
        const LiteralText* text;
        const RegexLiteral* regex;
        Instruction* label;
    };
    int stack_effect;
    Instruction* next;
    Instruction* prev;               // valid inside the passes
    uint32_t live_args, live_locals; // liveness pass: live on entry, slots below 32
    bool revisit;
    uint32_t offset; // byte offset, from the layout
};

bool opcode_is_jump(int opcode); // 37, 38, 41, 53, 55, 56

// Cells the instruction reads from the top of the stack.
inline int instruction_cells_read(const Instruction* i) {
    return opcode_cells_read(i->opcode, i->operand_kind == OPERAND_INT ? (int32_t)i->integer : 0);
}

// ---- building the list ----

Instruction* instruction_new(CompileContext* ctx, int opcode, int line);
void instruction_append(CompileContext* ctx, Instruction* instruction);

// Appends an instruction without operand, with an 8/16/32-bit integer
// operand, a name, or a jump target; answers the record.
Instruction* emit_op(CompileContext* ctx, int opcode, int line);
Instruction* emit_int(CompileContext* ctx, int opcode, int line, int64_t operand);
Instruction* emit_name(CompileContext* ctx, int opcode, int line, const char* name);
Instruction* emit_jump(CompileContext* ctx, int opcode, int line, Instruction* label);
// push_const of an integer, a double, a string or a regular expression.
Instruction* emit_const_integer(CompileContext* ctx, int line, int64_t value);
Instruction* emit_const_double(CompileContext* ctx, int line, double value);
Instruction* emit_const_string(CompileContext* ctx, int line, const LiteralText* text);
Instruction* emit_const_regex(CompileContext* ctx, int line, const RegexLiteral* regex);

Instruction* label_new(CompileContext* ctx);
void label_place(CompileContext* ctx, Instruction* label, int line);
void function_start(CompileContext* ctx, const char* name, int line);

// ---- passes, layout, writing ----

// Runs the passes whose flags are set (COMPILE_PASS_*).
void assembler_optimise(CompileContext* ctx, uint32_t flags);
// Gives every record its byte offset; answers the code length.
uint32_t assembler_layout(CompileContext* ctx);

// The image, written to a new memory stream. The directory's random type
// bits come from a 15-bit generator seeded with `seed`.
EngineStream* assembler_write_image(CompileContext* ctx, uint32_t seed);

// The 15-bit generator of the directory's type bits.
struct ImageRandom {
    uint32_t state;
};
int image_random_next(ImageRandom* random); // 0..32767

// The assembly listing: "; -*- asm -*-", then one line per record; with
// `with_source` the source lines (read again from the rewound source stream)
// are shown as comments before their code. False when a write failed.
bool assembler_write_listing(CompileContext* ctx, EngineStream* out, bool with_source);
// One record as listing text ("store_local 3", "jump L4", "L4:").
void listing_instruction_text(const Instruction* instruction, std::string& out);
void listing_literal_text(const LiteralText* text, std::string& out);

// Checks the stack discipline of the generated code: every path reaches a
// label with one depth, a try handler starts one cell above its try_begin,
// and no instruction takes more cells than the function has pushed.
// Answers true when sound, else false with the first fault described in
// `fault`.
bool assembler_check_stack(CompileContext* ctx, char* fault, size_t fault_size);
