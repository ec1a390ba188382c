// The dialogs' window-free rules and the font record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/desktop/dialogs/dialog_rules.h"
#include "objects/desktop/dialogs/font_record.h"

namespace {

TEST(DialogRules, FilterBarsBecomeNulsWithDoubleEnd)
{
    // The explicit length is needed because the literal holds NULs: 18 characters of text and
    // separators plus the two at the end make 20.
    EXPECT_EQ(FilterFromBars("Text|*.txt|All|*.*"), std::string("Text\0*.txt\0All\0*.*\0\0", 20));
    EXPECT_EQ(FilterFromBars("Text|*.txt|"), std::string("Text\0*.txt\0\0\0", 13));
    EXPECT_EQ(FilterFromBars(""), std::string("\0\0", 2));
}

TEST(DialogRules, SelectionSplitsUpToTheEmptyString)
{
    const char multi[] = "C:\\docs\0a.txt\0b.txt\0\0junk";
    // The text after the double NUL must not show up, as a real buffer may hold leftovers there.
    EXPECT_EQ(SplitSelection(multi, sizeof multi), (std::vector<std::string>{"C:\\docs", "a.txt", "b.txt"}));
    const char single[] = "C:\\docs\\a.txt\0\0";
    EXPECT_EQ(SplitSelection(single, sizeof single), std::vector<std::string>{"C:\\docs\\a.txt"});
    // Size 1 covers just the terminator of the literal, so the first string is already empty.
    EXPECT_TRUE(SplitSelection("", 1).empty());
    // A buffer without its terminator stops at its end.
    const char unterminated[4] = {'a', 0, 'b', 'c'};
    EXPECT_EQ(SplitSelection(unterminated, 4), (std::vector<std::string>{"a", "bc"}));
}

TEST(DialogRules, FlagWords)
{
    // 0x800000 + 0x80000 + 0x4; multiple selection adds 0x200 and the save dialog's hook adds
    // 0x20.
    EXPECT_EQ(PlainOpenFlags(false), 0x880004u);
    EXPECT_EQ(PlainOpenFlags(true), 0x880204u);
    EXPECT_EQ(PlainSaveFlags(0), 0x880024u);
    EXPECT_EQ(PlainSaveFlags(2), 0x880026u);  // overwrite prompt
    EXPECT_EQ(kExtendedFileFlags, 0x800006u);
}

TEST(DialogRules, ViewCommandsByName)
{
    const struct {
        const char* name;
        uint32_t command;
    } cases[] = {{"ICONS", 0x7029}, {"list", 0x702B}, {"Detail", 0x702C}, {"TILES", 0x702E},
                 {"", 0x702D},      {"THUMBS", 0x702D}, {"DETAILS", 0x702D}, {"LIS", 0x702D}};
    // "DETAILS" is one letter too long and "LIS" one too short, so both check that the whole name
    // is compared, not a prefix.
    for (const auto& c : cases) EXPECT_EQ(ViewCommandFromName(c.name), c.command) << c.name;
}

TEST(DialogRules, ColoursSwapRedAndBlue)
{
    EXPECT_EQ(SwapRedBlue(0xFF0000), 0x0000FFu);
    EXPECT_EQ(SwapRedBlue(0x123456), 0x563412u);
    EXPECT_EQ(SwapRedBlue(0xAA00FF00), 0x00FF00u);  // the top byte is dropped
}

TEST(DialogRules, DriveAndFolderOfAPath)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {{"C:\\a\\b.txt", "C:\\a\\"}, {"C:\\b.txt", "C:\\"}, {"C:b.txt", "C:"},
                 {"b.txt", ""},              {"\\\\srv\\share\\x.txt", "\\\\srv\\share\\"}};
    // "C:b.txt" has no separator and keeps its drive, while the network path keeps its server and
    // share.
    for (const auto& c : cases) EXPECT_EQ(DriveAndFolder(c.path), c.folder) << c.path;
}

TEST(DialogRules, FontHeightRoundsLikeTheSystem)
{
    EXPECT_EQ(FontHeightForPoints(12, 96), -16);
    // (960 + 36) / 72 is 13 in whole numbers, then negated.
    EXPECT_EQ(FontHeightForPoints(10, 96), -13);  // 13.33
    EXPECT_EQ(FontHeightForPoints(9, 96), -12);
    // 3 * 12 is 36, exactly half of 72; adding the half gives 72 / 72 = 1 before the sign is put
    // back.
    EXPECT_EQ(FontHeightForPoints(3, 12), -1);    // 0.5 rounds away from zero
    EXPECT_EQ(FontHeightForPoints(-3, 12), 1);
    EXPECT_EQ(FontHeightForPoints(0, 96), 0);
    EXPECT_EQ(MulDivRounded(5, 5, 0), -1);
    // The product 8589934588 fits in 64 bits but not in the 32-bit answer.
    EXPECT_EQ(MulDivRounded(INT32_MAX, 4, 1), -1);  // out of range
}

TEST(DialogRules, ClientAreaCentredInTarget)
{
    int32_t x, y;
    // A 200x100 client area 4 pixels right and 24 down from the corner.
    CentredPosition(Rect{100, 100, 500, 400}, 4, 24, 200, 100, &x, &y);
    // The target's centre is (300, 250). Half the client size leads to (200, 200), and the
    // window's corner lies a further 4 left and 24 up.
    EXPECT_EQ(x, 200 - 4);
    EXPECT_EQ(y, 200 - 24);
}

TEST(FontRecord, EmptyAndFaceNames)
{
    FontRecord font = EmptyFontRecord();
    EXPECT_EQ(font.log_font.char_set, 1);
    EXPECT_EQ(font.log_font.weight, 0);
    EXPECT_EQ(font.colour, 0u);
    EXPECT_EQ(FontFaceName(font.log_font), "");
    SetFontFaceName(font.log_font, std::string(40, 'x'));
    // Of 40 characters 31 remain, which leaves the last byte of the field for the terminator.
    EXPECT_EQ(FontFaceName(font.log_font), std::string(31, 'x'));
    SetFontFaceName(font.log_font, "Arial");
    EXPECT_EQ(FontFaceName(font.log_font), "Arial");
    // Index 5 is the terminator of "Arial". Index 6 held an 'x' from the longer name, so a zero
    // here shows that the whole field was cleared.
    EXPECT_EQ(font.log_font.face_name[6], 0);

    SetFontBold(font.log_font, true);
    EXPECT_EQ(font.log_font.weight, 700);
    EXPECT_TRUE(FontIsBold(font.log_font));
    // A weight between normal and bold must not read as bold, and writing false then sets 400
    // rather than restoring 600.
    font.log_font.weight = 600;
    EXPECT_FALSE(FontIsBold(font.log_font));
    SetFontBold(font.log_font, false);
    EXPECT_EQ(font.log_font.weight, 400);
}

}  // namespace
