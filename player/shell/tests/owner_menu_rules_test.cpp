// The owner-drawn menus' window-free rules: colours, sizes, texts, shadow.
#include <gtest/gtest.h>

#include <cstdlib>

#include "owner_menu_rules.h"

namespace {

// Red sits in the low byte, as in a Windows COLORREF: Rgb(255, 127, 127) is 0x7F7FFF.
constexpr MenuColor Rgb(int r, int g, int b) { return MenuColor(r | (g << 8) | (b << 16)); }

// Positive lightness moves towards white by a share of the distance left, negative lightness
// scales down, and fractions are dropped. For gray 192, 20 gives 192 + 63 * 20 / 100 = 204, and
// -27 gives 192 * 73 / 100 = 140.
TEST(OwnerMenuColors, LightnessAndSaturationChangeByPercent)
{
    struct Case {
        MenuColor color;
        int lightness, saturation;
        MenuColor expected;
    } cases[] = {
        {Rgb(192, 192, 192), 75, 0, Rgb(239, 239, 239)},  // gray: 75% of the way to white
        {Rgb(192, 192, 192), 20, 0, Rgb(204, 204, 204)},
        {Rgb(192, 192, 192), -18, 0, Rgb(157, 157, 157)},  // scaled to 82%
        {Rgb(192, 192, 192), -27, 0, Rgb(140, 140, 140)},
        {Rgb(255, 0, 0), 50, 0, Rgb(255, 127, 127)},  // red lightened keeps its hue
        {Rgb(255, 0, 0), 0, -100, Rgb(127, 127, 127)},  // no saturation left: gray
        {Rgb(0, 0, 0), 100, 0, Rgb(255, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, AdjustColor(c.color, c.lightness, c.saturation))
            << std::hex << c.color << " " << std::dec << c.lightness << " " << c.saturation;
}

TEST(OwnerMenuColors, SaturationIsASignedByteAndNoChangeStaysClose)
{
    // 0xC7 is -57 as a signed byte.
    EXPECT_EQ(AdjustColor(Rgb(10, 36, 106), 70, -57), AdjustColor(Rgb(10, 36, 106), 70, 0xC7));
    const MenuColor colors[] = {Rgb(10, 36, 106), Rgb(212, 208, 200), Rgb(49, 106, 197), Rgb(0, 0, 255)};
    for (MenuColor color : colors) {
        // With both changes at zero the colour need not come back exactly, so each channel may be
        // off by up to 3. The channels are taken apart first, because one step of blue in the
        // whole value would already count as 65536.
        MenuColor same = AdjustColor(color, 0, 0);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_LE(std::abs(int((same >> shift) & 0xFF) - int((color >> shift) & 0xFF)), 3) << std::hex << color;
    }
}

// Items are the font height plus 6 but never below 20: 14 gives just 20 and 15 gives 21. The
// separator figures fit half the font height plus 2.
TEST(OwnerMenuSizes, ItemHeightsFollowTheFont)
{
    EXPECT_EQ(20, MenuItemHeight(8));
    EXPECT_EQ(20, MenuItemHeight(14));
    EXPECT_EQ(21, MenuItemHeight(15));
    EXPECT_EQ(22, MenuItemHeight(16));
    EXPECT_EQ(6, MenuSeparatorHeight(8));
    EXPECT_EQ(10, MenuSeparatorHeight(16));
}

TEST(OwnerMenuSizes, ItemDataWordMeasuresItems)
{
    // The three measures share one 32-bit word: text width in the upper 16 bits, accelerator width
    // in the next 8, height in the lowest 8. Here that is 0x005A3514. Without the cut to 8 bits,
    // 0x135 would spill into the text width.
    uint32_t data = PackMenuItemData(20, 0x135, 90);
    EXPECT_EQ(20, MenuItemDataHeight(data));
    EXPECT_FALSE(IsMenuBarItemData(data));
    MenuItemSize size = MeasureMenuItemData(data);
    EXPECT_EQ(90 + 0x35 + 42, size.width);  // the accelerator keeps its low 8 bits
    EXPECT_EQ(20, size.height);

    uint32_t bar = PackMenuBarItemData(37);
    EXPECT_TRUE(IsMenuBarItemData(bar));
    // Bar items add only 4 to their text width and report no height of their own.
    EXPECT_EQ(41, MeasureMenuItemData(bar).width);
    EXPECT_EQ(0, MeasureMenuItemData(bar).height);

    // A bare height leaves both widths zero, so only the fixed 42 remains, and the word must not
    // be mistaken for a bar item.
    MenuItemSize separator = MeasureMenuItemData(6);  // separators carry their height only
    EXPECT_EQ(42, separator.width);
    EXPECT_EQ(6, separator.height);
}

// The tab divides a menu text: the label is before it, the accelerator after it. Mnemonics are
// looked for in the label only and without regard to case.
TEST(OwnerMenuTexts, LabelAcceleratorAndMnemonic)
{
    std::wstring save = L"S&ave\tCtrl+S";
    EXPECT_EQ(L"Save", MenuItemLabel(save));
    EXPECT_EQ(L"Ctrl+S", MenuItemAcceleratorText(save));
    EXPECT_TRUE(MenuTextHasMnemonic(save, L'a'));
    EXPECT_TRUE(MenuTextHasMnemonic(save, L'A'));
    EXPECT_FALSE(MenuTextHasMnemonic(save, L'S'));  // the accelerator's letters do not count

    EXPECT_EQ(L"Open", MenuItemLabel(L"Open"));
    EXPECT_EQ(L"", MenuItemAcceleratorText(L"Open"));
    EXPECT_EQ(L"R&D", MenuItemLabel(L"R&&D"));  // only the first '&' goes

    struct Case {
        const wchar_t* text;
        wchar_t character;
        bool found;
    } cases[] = {
        {L"R&&D", L'd', false},  // doubled ampersands are text
        {L"&&Tools", L't', false},
        {L"&&&Tools", L't', false},  // the scan skips an & right after another
        {L"E&xit", L'x', true},
        {L"Exit&", L'x', false},  // a trailing '&' has nothing after it
        {L"&", L'&', false},
        {L"", L'a', false},
        {L"a&b&c", L'c', true},
        {L"a&b&c", L'b', true},
    };
    // Every marked letter counts, not just the first, so both b and c are found in "a&b&c".
    for (const Case& c : cases) EXPECT_EQ(c.found, MenuTextHasMnemonic(c.text, c.character)) << c.text;
}

// The percentage is the brightness that remains, so lower means darker. The first argument picks
// the strip, the second is the step of the fade. Strip 3 reaches its final 78 at step 3 and is
// lighter at the steps before.
TEST(OwnerMenuShadow, StripsDarkenInwardsAndFadeIn)
{
    EXPECT_EQ(93, MenuShadowPercent(0, 10));
    EXPECT_EQ(78, MenuShadowPercent(3, 10));
    EXPECT_EQ(78, MenuShadowPercent(3, 3));
    EXPECT_LT(MenuShadowPercent(3, 2), 100);
    EXPECT_GT(MenuShadowPercent(3, 0), MenuShadowPercent(3, 1));
    EXPECT_GT(MenuShadowPercent(3, 1), MenuShadowPercent(3, 2));
    // Each channel is scaled alone: 200 * 93 / 100 is 186.
    EXPECT_EQ(Rgb(93, 186, 0), DarkenColor(Rgb(100, 200, 0), 93));
}

}  // namespace
