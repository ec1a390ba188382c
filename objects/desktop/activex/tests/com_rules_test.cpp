/*
 * Checks the rules behind COM calls that need no COM object: the mapping of declared types, OLE
 * dates, the places of out parameters, the lookup of event members and the table of event
 * handlers. Each test builds its own objects and shares nothing with the others. The positions
 * made by OutParamPositions travel on into EventInterface::Record and EventHandlerTable::Set, so a
 * change in that rule shows up in the last two tests as well.
 */
#include <gtest/gtest.h>

#include "objects/desktop/activex/com_rules.h"

TEST(ComRules, DeclaredTypesMapToTheCallTypes)
{
    struct Case {
        uint16_t declared, passed;
    } cases[] = {
        {kVtUi4, kVtI4}, {kVtInt, kVtI4}, {kVtUint, kVtI4}, {kVtVoid, kVtEmpty}, {kVtHresult, kVtError},
        {kVtI2, kVtI2}, {kVtBstr, kVtBstr}, {kVtVariant, kVtVariant}, {kVtByRef | kVtUi4, kVtByRef | kVtUi4},
    };
    for (const Case& c : cases) EXPECT_EQ(c.passed, MapVarType(c.declared)) << c.declared;
}

TEST(ComRules, OleDatesCountDaysFromTheEndOf1899)
{
    EXPECT_DOUBLE_EQ(25569.0, VariantDateFromTime(0));  // 1970-01-01
    EXPECT_DOUBLE_EQ(0.0, VariantDateFromTime(-2209161600000.0));
    // 10957.5 days after 1970-01-01, at 86400000 ms each, is 946728000000 ms.
    EXPECT_DOUBLE_EQ(36526.5, VariantDateFromTime(946728000000.0));  // 2000-01-01 12:00
    EXPECT_DOUBLE_EQ(946728000000.0, TimeFromVariantDate(36526.5));
    EXPECT_DOUBLE_EQ(-2209161600000.0 - 86400000.0, TimeFromVariantDate(-1));
    for (double t : {0.0, 1234567890123.0, -5e11})
        EXPECT_NEAR(t, TimeFromVariantDate(VariantDateFromTime(t)), 1e-3);
}

TEST(ComRules, OutParametersArePositionsInTheReversedArguments)
{
    OutParamList list = OutParamPositions({1, 2, 1, 3});  // [in] [out] [in] [in,out]
    // Arguments are passed in reverse, so parameter i of n stands at n - 1 - i: the second of four
    // at 2, the fourth at 0. Unused entries hold -1.
    EXPECT_EQ(2, list[0]);
    EXPECT_EQ(0, list[1]);
    for (size_t i = 2; i < list.size(); ++i) EXPECT_EQ(-1, list[i]);

    std::vector<uint16_t> many(20, kParamFlagOut);
    list = OutParamPositions(many);
    EXPECT_EQ(19, list[0]);
    EXPECT_EQ(4, list[15]);  // only the first sixteen are recorded

    list = OutParamPositions({});
    EXPECT_EQ(-1, list[0]);
}

TEST(ComRules, EventMembersAreFoundWhateverTheCase)
{
    EventMemberCache cache;
    ComGuid a{{1, 2, 3}}, b{{1, 2, 4}};
    EXPECT_EQ(nullptr, cache.Find(a));
    EventInterface* events = cache.Add(a);
    OutParamList outs = OutParamPositions({1, 2});
    events->Record(u"OnProgress", 1958, kInvokeFunc, 2, outs);
    events->Record(u"Ready", 7, kInvokePropertyGet, 3, OutParamPositions({}));
    events->Record(u"READY", 8, kInvokePropertyPut, 4, OutParamPositions({}));  // same member, put index only

    EXPECT_EQ(events, cache.Find(a));
    EXPECT_EQ(nullptr, cache.Find(b));
    const EventMember* progress = events->Find(u"onprogress");
    ASSERT_NE(nullptr, progress);
    EXPECT_EQ(1958, progress->dispid);
    EXPECT_EQ(2, progress->call_index);
    EXPECT_EQ(0, progress->out_params[0]);
    const EventMember* ready = events->Find(u"rEaDy");
    ASSERT_NE(nullptr, ready);
    // The first record's DISPID and get index stay; the second one adds its put index and leaves
    // its DISPID 8 out.
    EXPECT_EQ(7, ready->dispid);
    EXPECT_EQ(3, ready->call_index);
    EXPECT_EQ(4, ready->put_index);
    EXPECT_EQ(nullptr, events->Find(u"Progress"));
}

TEST(ComRules, AHandlerReplacesTheOldOneAndKeepsItsOutParameters)
{
    EventHandlerTable table;
    table.Set(5, value_int(1), OutParamPositions({2}));
    table.Set(42, value_int(2), OutParamPositions({}));  // same bucket as 5
    table.Set(-1, value_int(3), OutParamPositions({}));
    table.Set(5, value_int(4), OutParamPositions({}));

    std::vector<EventHandler> found = table.For(5);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(4, found[0].handler.u.i);
    // The second Set for 5 passed no positions, yet the 0 that {2} gave in the first one is still
    // there.
    EXPECT_EQ(0, found[0].out_params[0]);
    EXPECT_EQ(1u, table.For(-1).size());
    EXPECT_TRUE(table.For(6).empty());

    int count = 0;
    table.ForEach([&](const EventHandler&) { ++count; });
    EXPECT_EQ(3, count);
    table.Clear();
    EXPECT_TRUE(table.For(5).empty());
}
