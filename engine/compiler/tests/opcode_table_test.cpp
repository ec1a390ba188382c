/*
 * Checks what the VM reports about its opcodes (names, operand sizes, stack effects, flags) and
 * the text the disassembler makes from raw bytes. The table tests query one opcode at a time,
 * while the last compares a whole listing, so a changed name, operand size or output layout shows
 * up here.
 */
#include "engine/vm/opcodes.h"

#include <gtest/gtest.h>

TEST(OpcodeTable, CoversThePrintableRangeWithNamesAndFormats) {
    EXPECT_EQ(OPCODE_COUNT, 80);
    for (int op = OPCODE_FIRST; op <= OPCODE_LAST; op++) EXPECT_STRNE(opcode_name(op), "?") << op;
    // 33 through 112 is exactly 80 values; 32 and 113 are the neighbours on either side and must
    // stay unnamed.
    EXPECT_STREQ(opcode_name(32), "?");
    EXPECT_STREQ(opcode_name(113), "?");

    struct Row {
        int op;
        const char* name;
        int size;
    };
    const Row rows[] = {
        {OP_CALL_SCOPED, "call_scoped", 4},
        {OP_TRY_END, "try_end", 1},
        {OP_RESERVE_LOCALS, "reserve_locals", 2},
        {OP_JUMP, "jump", 4},
        {OP_STORE_LOCAL, "store_local", 2},
        {OP_STORE_ARG, "store_arg", 1},
        {OP_PUSH_INT, "push_int", 4},
        {OP_PUSH_CONST, "push_const", 4},
        {OP_ROTATE, "rotate", 1},
        {OP_HALT, "halt", 0},
        {OP_RELEASE_LOCAL, "release_local", 2},
        {OP_RELEASE_ARG, "release_arg", 1},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(opcode_name(r.op), r.name);
        EXPECT_EQ(opcode_operand_size(r.op), r.size) << r.name;
    }
}

TEST(OpcodeTable, StackEffectsFollowOperands) {
    EXPECT_EQ(opcode_stack_effect(OP_RESERVE_LOCALS, 5), 5);
    EXPECT_EQ(opcode_stack_effect(OP_POP_UNDER, 4), -4);
    EXPECT_EQ(opcode_stack_effect(OP_POP_N, 2), -2);
    EXPECT_EQ(opcode_stack_effect(OP_STORE_ELEMENT, 0), -3);
    // The operand 7 does not enter the result here, unlike the pop counts above.
    EXPECT_EQ(opcode_stack_effect(OP_STORE_MEMBER, 7), -2);
    EXPECT_EQ(opcode_stack_effect(OP_CALL_VALUE, 0), 1);
    EXPECT_EQ(opcode_info(OP_RETURN_TOP).flow, FLOW_END);
    EXPECT_TRUE(opcode_info(OP_ADD).collection_check);
    EXPECT_FALSE(opcode_info(OP_SUB).collection_check);
}

TEST(OpcodeTable, DisassemblesOperandsAndJumpTargets) {
    // push_int -2; jump +1 (over the nop); nop; local 258; truncated push_const
    const uint8_t code[] = {89, 0xFF, 0xFF, 0xFF, 0xFE, 53, 0, 0, 0, 1, 105, 84, 1, 2, 20, 98, 0};
    std::string text;
    opcode_disassemble(code, sizeof code, text);
    EXPECT_EQ(text, "     0: push_int -2\n"
                    "     5: jump -> 11\n"
                    "    10: nop\n"
                    "    11: load_local 258\n"
                    "    14: db 0x14\n"
                    "    15: push_const <truncated>\n");
}
