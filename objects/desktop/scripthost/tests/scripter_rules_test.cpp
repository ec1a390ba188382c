// The Scripter object's member names and the text of an engine's error.
#include <gtest/gtest.h>

#include "objects/desktop/scripthost/scripter_rules.h"

// Besides exact and case-changed names, the table holds near misses on both sides: one letter
// short, one letter too many, empty and null.
TEST(ScripterRules, MemberNamesIgnoreAsciiCase)
{
    struct Case {
        const char16_t* name;
        int32_t id;
    };
    const Case cases[] = {
        {u"FlashPlayer", SCRIPTER_FLASH_PLAYER}, {u"flashplayer", SCRIPTER_FLASH_PLAYER},
        {u"HOSTCREATEOBJECT", SCRIPTER_HOST_CREATE_OBJECT}, {u"Trace", SCRIPTER_TRACE},
        {u"trace", SCRIPTER_TRACE}, {u"Trac", -1}, {u"Traces", -1}, {u"", -1},
        {u"Tr\u00c1ce", -1},  // only ASCII letters fold
        {nullptr, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.id, ScripterMemberId(c.name));
}

// A name that merely begins with the other must fail in both directions, and a null name equals
// nothing.
TEST(ScripterRules, ItemNames)
{
    EXPECT_TRUE(SameItemName(u"scripter", kScripterItemName));
    EXPECT_TRUE(SameItemName(u"SCRIPTER", kScripterItemName));
    EXPECT_FALSE(SameItemName(u"Scripter2", kScripterItemName));
    EXPECT_FALSE(SameItemName(u"Script", kScripterItemName));
    EXPECT_FALSE(SameItemName(nullptr, kScripterItemName));
}

// The signed scode must print as unsigned hex, so -1 gives ffffffff, and the line stays counted
// from 0. The description with percent signs shows that engine text is joined on as data and never
// used as a format.
TEST(ScripterRules, ErrorText)
{
    struct Case {
        ScriptErrorReport report;
        const char* text;
    };
    const Case cases[] = {
        {{"Expected ';'", "Microsoft JScript compilation error", 3, 0, (int32_t)0x800A03EC},
         "Expected ';'\nSrc: Microsoft JScript compilation error\nLine:3 Error:0 Scode:800a03ec"},
        {{"", "", 0, 1001, 0}, "\nSrc: \nLine:0 Error:1001 Scode:0"},
        {{"a%sb%d", "x", 12, 65535, -1}, "a%sb%d\nSrc: x\nLine:12 Error:65535 Scode:ffffffff"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, FormatScriptError(c.report));
}
