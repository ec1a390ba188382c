// The instruction list, its records and the byte layout.
#include "engine/compiler/assembler.h"

#include <cstdint>

// Builds the compile context's singly linked instruction list. The emit functions allocate a
// record from the arena, fill in an operand kind and the matching union member where the opcode
// takes an operand, and append it after ctx->last. Labels are records too: label_new makes one
// before its position is known, so that forward jumps can point at it, and label_place appends it
// later. Once the list is complete, assembler_layout walks it from ctx->first and turns the sizes
// into byte offsets.
bool opcode_is_jump(int opcode) {
    return opcode == OP_JUMP_TRUE_BOOL || opcode == OP_JUMP_FALSE_BOOL || opcode == OP_TRY_BEGIN || opcode == OP_JUMP ||
           opcode == OP_JUMP_TRUE || opcode == OP_JUMP_FALSE;
}

Instruction* instruction_new(CompileContext* ctx, int opcode, int line) {
    Instruction* instruction = arena_new<Instruction>(&ctx->arena);
    instruction->opcode = opcode;
    instruction->line = line;
    // Labels and function markers carry no code, so they get no encoded size here. The stack
    // effect is taken for operand 0; emit_int sets it again from the real operand.
    if (opcode_is_valid(opcode)) {
        instruction->size = 1 + opcode_operand_size(opcode);
        instruction->stack_effect = opcode_stack_effect(opcode, 0);
    }
    return instruction;
}

void instruction_append(CompileContext* ctx, Instruction* instruction) {
    // A record may be appended only once: clearing next on one that is already in the list would
    // cut off everything after it.
    instruction->next = nullptr;
    if (ctx->last)
        ctx->last->next = instruction;
    else
        ctx->first = instruction;
    ctx->last = instruction;
}

Instruction* emit_op(CompileContext* ctx, int opcode, int line) {
    Instruction* instruction = instruction_new(ctx, opcode, line);
    instruction_append(ctx, instruction);
    return instruction;
}

static bool operand_fits(int opcode, int64_t operand) {
    // The limits are signed, so a byte operand reaches 127, not 255. Opcodes without an integer
    // operand of a fixed width accept any value.
    switch (opcode_info(opcode).operand) {
    case OPND_BYTE: return operand >= INT8_MIN && operand <= INT8_MAX;
    case OPND_HALF: return operand >= INT16_MIN && operand <= INT16_MAX;
    case OPND_INT: return operand >= INT32_MIN && operand <= INT32_MAX;
    default: return true;
    }
}

Instruction* emit_int(CompileContext* ctx, int opcode, int line, int64_t operand) {
    if (!operand_fits(opcode, operand)) {
        // Removing many cells is the same as removing them a byte's worth at a
        // time (long argument lists, large array literals).
        if ((opcode == OP_POP_UNDER || opcode == OP_POP_N) && operand > INT8_MAX) {
            // A count of 300 becomes 127, 127 and 46. The caller gets only the last record, so its
            // operand is the remainder and not the full count.
            for (; operand > INT8_MAX; operand -= INT8_MAX) emit_int(ctx, opcode, line, INT8_MAX);
            return emit_int(ctx, opcode, line, operand);
        }
        // A slot or count the instruction cannot encode.
        compile_error(ctx, line, "syntax error: %s", "program too large");
    }
    Instruction* instruction = instruction_new(ctx, opcode, line);
    instruction->operand_kind = OPERAND_INT;
    instruction->integer = operand;
    instruction->stack_effect = opcode_stack_effect(opcode, (int32_t)operand);
    instruction_append(ctx, instruction);
    return instruction;
}

Instruction* emit_name(CompileContext* ctx, int opcode, int line, const char* name) {
    Instruction* instruction = instruction_new(ctx, opcode, line);
    instruction->operand_kind = OPERAND_NAME;
    instruction->name = name;
    instruction_append(ctx, instruction);
    return instruction;
}

Instruction* emit_jump(CompileContext* ctx, int opcode, int line, Instruction* label) {
    Instruction* instruction = instruction_new(ctx, opcode, line);
    instruction->operand_kind = OPERAND_LABEL;
    instruction->label = label;
    instruction_append(ctx, instruction);
    return instruction;
}

static Instruction* emit_const(CompileContext* ctx, int line, int kind) {
    // Constants do not pass through operand_fits: the record keeps the full 64-bit integer, double
    // or pointer, and the operand kind says which union member is valid.
    Instruction* instruction = instruction_new(ctx, OP_PUSH_CONST, line);
    instruction->operand_kind = kind;
    instruction_append(ctx, instruction);
    return instruction;
}

Instruction* emit_const_integer(CompileContext* ctx, int line, int64_t value) {
    Instruction* instruction = emit_const(ctx, line, OPERAND_INT);
    instruction->integer = value;
    return instruction;
}

Instruction* emit_const_double(CompileContext* ctx, int line, double value) {
    Instruction* instruction = emit_const(ctx, line, OPERAND_DOUBLE);
    instruction->number = value;
    return instruction;
}

Instruction* emit_const_string(CompileContext* ctx, int line, const LiteralText* text) {
    Instruction* instruction = emit_const(ctx, line, OPERAND_STRING);
    instruction->text = text;
    return instruction;
}

Instruction* emit_const_regex(CompileContext* ctx, int line, const RegexLiteral* regex) {
    Instruction* instruction = emit_const(ctx, line, OPERAND_REGEX);
    instruction->regex = regex;
    return instruction;
}

Instruction* label_new(CompileContext* ctx) {
    // The label is not in the list yet. Jumps may refer to it at once, but it must be placed
    // exactly once to get a position.
    Instruction* label = instruction_new(ctx, OP_LABEL, 0);
    label->operand_kind = OPERAND_INT;
    label->integer = ctx->label_counter++;
    return label;
}

void label_place(CompileContext* ctx, Instruction* label, int line) {
    label->line = line;
    instruction_append(ctx, label);
}

void function_start(CompileContext* ctx, const char* name, int line) {
    Instruction* marker = instruction_new(ctx, OP_FUNCTION_START, line);
    marker->operand_kind = OPERAND_NAME;
    marker->name = name;
    instruction_append(ctx, marker);
}

uint32_t assembler_layout(CompileContext* ctx) {
    uint32_t offset = 0;
    for (Instruction* i = ctx->first; i; i = i->next) {
        // Labels and markers have size 0 and so share the offset of the next real instruction:
        // sizes 1, 0, 3 give offsets 0, 1, 1 and a length of 4.
        i->offset = offset;
        offset += i->size;
    }
    return offset;
}

int image_random_next(ImageRandom* random) {
    // The unsigned product wraps modulo 2^32, and bits 16 to 30 are the answer. From state 0 the
    // new state is 2531011, which answers 38.
    random->state = random->state * 214013u + 2531011u;
    return (int)((random->state >> 16) & 0x7FFF);
}
