/*
 * Pins the exact numbers and matches the MCI rules give, with no MCI device involved. The first
 * test packs and unpacks time values, the second looks up command texts, and the third covers the
 * verbs that drop the start position and the generated aliases.
 */
#include "objects/media/mci/mci_rules.h"

#include <gtest/gtest.h>

TEST(MciRules, PackedTimeFormats)
{
    // 3 << 16 is 196608, 2 << 8 is 512, and the lowest byte adds 1.
    EXPECT_EQ(MciMakeHms(1, 2, 3), 197121u);  // bytes 1, 2, 3 from the low end
    EXPECT_EQ(MciPackedByte(197121, 2), 3u);
    EXPECT_EQ(MciMakeMsf(74, 59, 74), (74u << 16) | (59u << 8) | 74u);
    EXPECT_EQ(MciMakeTmsf(12, 3, 4, 5), 0x0504030Cu);
    // Only the lowest field is cut to its byte; the others spill upwards.
    EXPECT_EQ(MciMakeHms(0x1FF, 0, 0), 0xFFu);
    EXPECT_EQ(MciMakeHms(0, 0x100, 0), 0x10000u);
    // Frames sit in the top byte, so their ninth bit has nowhere to spill and is lost in the
    // 32-bit result.
    EXPECT_EQ(MciMakeTmsf(0, 0, 0, 0x1FF), 0xFF000000u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(MciPackedByte(0x44332211, k), 0x11u * (k + 1));
    EXPECT_EQ(MciPackedByte(-1, 3), 0xFFu);
}

TEST(MciRules, VerbsIgnoreCaseAndNothingElse)
{
    const struct {
        const char* text;
        MciVerb verb;
    } cases[] = {
        {"open", MciVerb::Open}, {"OPEN", MciVerb::Open},   {"Play", MciVerb::Play},   {"wHeRe", MciVerb::Where},
        {"back", MciVerb::Back}, {"eject", MciVerb::Eject}, {"update", MciVerb::Update}, {"", MciVerb::None},
        {"opens", MciVerb::None}, {"ope", MciVerb::None},   {" play", MciVerb::None},   {"play\n", MciVerb::None},
    };
    for (const auto& c : cases) EXPECT_EQ(MciVerbOf(c.text), c.verb) << '"' << c.text << '"';
}

TEST(MciRules, StepAndSeekVerbsClearTheStart)
{
    for (MciVerb verb : {MciVerb::Back, MciVerb::Step, MciVerb::Prev, MciVerb::Next, MciVerb::Seek})
        EXPECT_TRUE(MciVerbClearsFrom(verb));
    for (MciVerb verb : {MciVerb::Play, MciVerb::Record, MciVerb::Open, MciVerb::Stop})
        EXPECT_FALSE(MciVerbClearsFrom(verb));
    EXPECT_EQ(MciGeneratedAlias(0), "_Zelph_MCI_0");
    EXPECT_EQ(MciGeneratedAlias(17), "_Zelph_MCI_17");
}
