/*
 * Flattens lists of menu entries into one string and compares it with a literal, so that order,
 * separators, ids and captions are checked together. The system menu and tray menu builders are
 * called with combinations of item flag bits, while the control's own menu is read from one shared
 * entry. A popup shows only its caption in the flattened list, so its children need a second call
 * on that entry.
 */
#include <gtest/gtest.h>

#include "player_menu_entries.h"

namespace {

// One line per entry: "-" a separator, ">text" a popup, "id text" an item.
std::string Outline(const std::vector<MenuEntry>& entries)
{
    std::string out;
    for (const MenuEntry& e : entries) {
        if (e.kind == MenuEntry::Separator) out += "-|";
        else if (e.kind == MenuEntry::Popup) out += ">" + e.text + "|";
        else out += std::to_string(e.id) + " " + e.text + "|";
    }
    return out;
}

TEST(SystemMenuEntries, FollowTheItemFlags)
{
    // Bit 0x2 empties the system menu whatever else is set: 0x2 | 0x1111 gives no entries, 0x1111
    // without it gives them all.
    struct Case {
        uint32_t items;
        const char* outline;
    } cases[] = {
        {0, ""},
        {0x2 | 0x1111, ""},
        {0x100, "-|32780 About...|"},
        {0x101, "-|32777 Config...|-|32780 About...|"},
        {0x1001, "-|32777 Config...|32778 Help|"},
        {0x1111, "-|>Macromedia Flash Player|32777 Config...|32778 Help|-|32780 About...|"},
    };
    for (const Case& c : cases) EXPECT_EQ(Outline(SystemMenuEntries(c.items)), c.outline) << std::hex << c.items;
}

TEST(SystemMenuEntries, FlashPlayerMenuHoldsTheControlCommands)
{
    const MenuEntry& menu = FlashPlayerMenu();
    EXPECT_EQ(Outline(menu.children),
              "20042 Zoom In|20030 Zoom Out|20046 100%|20034 Show All|-|>Quality|-|20039 Play|20043 Loop|-|"
              "20025 Rewind|20040 Forward|20041 Back|-|20044 About Macromedia Flash Player...|");
    // Separators count as children: four items and a separator come before Quality, which puts it
    // at index 5.
    EXPECT_EQ(Outline(menu.children[5].children), "20035 Low|20036 Medium|20037 High|");
}

TEST(TrayMenuEntries, ShowTheWindowStateAndTheOptions)
{
    EXPECT_EQ(Outline(TrayMenuEntries(0, TrayWindowState::Hidden, "Demo")), "32784 Show Demo|-|8 &Close|");
    // Here 0x2 drops only the optional entries: 0x1 adds no Config item, but the window entry and
    // Close stay.
    EXPECT_EQ(Outline(TrayMenuEntries(0x2 | 0x1, TrayWindowState::Minimized, "Demo")),
              "32784 Restore Demo|-|8 &Close|");
    EXPECT_EQ(Outline(TrayMenuEntries(0x100, TrayWindowState::Visible, "D")), "32784 Hide D|-|32780 About...|-|8 &Close|");
    EXPECT_EQ(Outline(TrayMenuEntries(0x1111, TrayWindowState::Visible, "D")),
              "32784 Hide D|-|>Macromedia Flash Player|32777 Config...|32778 Help|-|32780 About...|-|8 &Close|");
}

}  // namespace
