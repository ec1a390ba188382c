// The initial-properties text of createControl: how it splits into names
// and values, and how a value text becomes a number or a boolean.
#include <gtest/gtest.h>

#include "objects/desktop/controls/control_properties.h"

namespace {

// Movie and movie share the key MOVIE, so b.swf replaces a.swf. In loop=x=y only the first "="
// splits, leaving x=y as the value, and the letters outside ASCII in the caption come through
// unchanged.
TEST(ControlProperties, PiecesSplitAtAmpersandsAndTheFirstEquals)
{
    ControlProperties p =
        ParseControlProperties(u"Movie=a.swf&loop=x=y&=skip&empty=&bare&&movie=b.swf&Caption=Grüße");
    EXPECT_EQ((ControlProperties{{u"MOVIE", u"b.swf"}, {u"LOOP", u"x=y"}, {u"CAPTION", u"Grüße"}}), p);
    EXPECT_TRUE(ParseControlProperties(u"").empty());
    EXPECT_EQ(u"PLAYING", ControlPropertyKey(u"plAying"));
}

// 0x1F is 16 + 15 = 31, 010 is octal for 8, and 12abc stops at the first letter. The last three
// cases lie outside 32 bits and land on the nearest limit.
TEST(ControlProperties, IntegersReadAsTheRunTimeLibraryReadsThem)
{
    const struct {
        const char16_t* text;
        int32_t value;
    } cases[] = {{u"42", 42},           {u"  -17", -17},      {u"0x1F", 31},        {u"010", 8},
                 {u"12abc", 12},        {u"abc", 0},          {u"", 0},             {u"+5", 5},
                 {u"99999999999", INT32_MAX}, {u"-99999999999", INT32_MIN}, {u"0xFFFFFFFF", INT32_MAX}};
    // The pointer difference is the index of the failing case.
    for (const auto& c : cases) EXPECT_EQ(c.value, ControlPropertyInteger(c.text)) << "case " << (&c - cases);
}

TEST(ControlProperties, RealsAndBooleans)
{
    EXPECT_DOUBLE_EQ(1.5, ControlPropertyReal(u"1.5"));
    // The trailing x ends the number instead of spoiling it.
    EXPECT_DOUBLE_EQ(-2e3, ControlPropertyReal(u" -2e3x"));
    EXPECT_DOUBLE_EQ(0, ControlPropertyReal(u"x"));
    bool flag = false;
    EXPECT_TRUE(ControlPropertyBoolean(u"TRUE", &flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(ControlPropertyBoolean(u"False", &flag));
    EXPECT_FALSE(flag);
    // Numbers and other words are refused, not read as true or false.
    EXPECT_FALSE(ControlPropertyBoolean(u"1", &flag));
    EXPECT_FALSE(ControlPropertyBoolean(u"yes", &flag));
}

}  // namespace
