// The Menu object's portable rules: command ids, menu resources, item
// accelerators and the hot-key text they use.
#include <gtest/gtest.h>

#include <set>

#include "menu_resource_builder.h"
#include "objects/desktop/hotkey_text.h"
#include "objects/desktop/menu/menu_rules.h"

namespace {

TEST(MenuCommandIds, StartAtTheHashAndProbeInStepsOf191)
{
    EXPECT_EQ(0u, MenuCommandHash(""));
    EXPECT_EQ(uint32_t('a'), MenuCommandHash("a"));
    // Each further character shifts and xors the hash so far. Here 97 >> 7 is 0, so the value is
    // 3104 ^ 98 = 3138.
    EXPECT_EQ(((uint32_t('a') << 5) ^ 'b') ^ (uint32_t('a') >> 7), MenuCommandHash("ab"));

    std::set<uint32_t> taken;
    auto is_taken = [&](uint32_t id) { return taken.count(id) != 0; };
    // The remainder puts the first probe in 47000..47190; later probes keep that remainder and
    // move up by 191.
    uint32_t start = MenuCommandHash("open") % 191 + 47000;
    EXPECT_EQ(int32_t(start), FindFreeMenuCommandId("open", is_taken));
    taken.insert(start);
    EXPECT_EQ(int32_t(start + 191), FindFreeMenuCommandId("open", is_taken));  // "open" twice: two ids

    // Every probe below 53999 taken: the ids from 54000 on, then none.
    for (uint32_t id = start; id < 53999; id += 191) taken.insert(id);
    EXPECT_EQ(54000, FindFreeMenuCommandId("open", is_taken));
    taken.insert(54000);
    EXPECT_EQ(54001, FindFreeMenuCommandId("open", is_taken));
    // 56998 is the last id of the fallback range. 56999 is left free here, so the -1 below also
    // shows that the search does not go past the end.
    for (uint32_t id = 54000; id <= 56998; id++) taken.insert(id);
    EXPECT_EQ(-1, FindFreeMenuCommandId("open", is_taken));
    // This relies on the two hashes having different remainders modulo 191; with the same
    // remainder "other" would walk the same taken ids and get -1.
    EXPECT_NE(-1, FindFreeMenuCommandId("other", is_taken));  // another start still has room
}

TEST(MenuCommandIds, AProbeLandingOn53999GoesOnAt54000)
{
    // 53999 = 47000 + 36 * 191 + 123: a start of 47123 reaches it.
    std::string command;
    // A one-character text hashes to its character code, as "a" shows above, so the match is '{'
    // with code 123.
    for (int c = 0; c < 256 && command.empty(); c++)
        if (MenuCommandHash(std::string(1, char(c))) % 191 == 123) command = std::string(1, char(c));
    ASSERT_FALSE(command.empty());
    std::set<uint32_t> taken;
    // The loop stops short of 53999 and leaves it free, so the expected 54000 proves that 53999
    // itself is not handed out.
    for (uint32_t id = 47123; id < 53999; id += 191) taken.insert(id);
    EXPECT_EQ(54000, FindFreeMenuCommandId(command, [&](uint32_t id) { return taken.count(id) != 0; }));
}

TEST(MenuResources, ItemsAndSubMenusAreRead)
{
    MenuResourceBuilder b;
    // Items are written depth first: the Count(2) after "&File" and the two items behind it are
    // its children, and "mute" and "help" then complete the three top-level items.
    b.Count(3)
        .Item(kMenuItemPopup, "", "&File")
        .Count(2)
        .Item(kMenuItemDefault, "open", "&Open\tCtrl+O", "icons/open.ico")
        .Item(kMenuItemSeparator, "", "")
        .Item(kMenuItemChecked | kMenuItemGrayed, "mute", "Mute")
        .Item(0, "help", "Help");
    std::vector<MenuResourceItem> items;
    ASSERT_TRUE(ParseMenuResource(b.bytes.data(), b.bytes.size(), items));
    ASSERT_EQ(3u, items.size());
    ASSERT_EQ(2u, items[0].children.size());
    EXPECT_EQ(u"&File", items[0].caption);
    EXPECT_EQ(u"open", items[0].children[0].command);
    EXPECT_EQ(u"icons/open.ico", items[0].children[0].icon);
    // A separator is still a full record, with empty strings, and its flags come back unchanged.
    EXPECT_EQ(kMenuItemSeparator, items[0].children[1].flags);
    EXPECT_EQ(u"", items[0].children[1].command);
    EXPECT_EQ(u"mute", items[1].command);
    // The builder wrote no icon text here, only a count of 0, which must read as an empty string.
    EXPECT_EQ(u"", items[2].icon);
}

TEST(MenuResources, DamagedResourcesAreRefused)
{
    MenuResourceBuilder good;
    good.Count(1).Item(0, "a", "A");
    // The resource is 74 bytes, 38 of them the opening fields, and has nothing spare at the end.
    // Each shorter length, from 0 to 73, therefore cuts off something the parser needs.
    for (size_t cut = 0; cut < good.bytes.size(); cut++) {
        std::vector<MenuResourceItem> items;
        EXPECT_FALSE(ParseMenuResource(good.bytes.data(), cut, items)) << cut;
    }

    MenuResourceBuilder huge_count;
    // The count promises items but the data ends right after it, so the parser must not rely on
    // the count, for example to reserve memory.
    huge_count.Count(0xFFFFFFFF);
    MenuResourceBuilder huge_string;
    // The command string claims 0x7FFFFFFF characters, which is 0xFFFFFFFE bytes; adding the read
    // position to that in 32 bits would wrap around and look small.
    huge_string.Count(1).U32(0).U32(0).U32(0).U32(0x7FFFFFFF);
    MenuResourceBuilder deep;
    // This nests kMaxMenuDepth + 2 popups. The closing Count(0) makes the data complete, so the
    // depth is the only reason left to refuse it.
    for (int i = 0; i <= kMaxMenuDepth + 1; i++) deep.Count(1).Item(kMenuItemPopup, "", "x");
    deep.Count(0);
    for (const auto* b : {&huge_count, &huge_string, &deep}) {
        std::vector<MenuResourceItem> items;
        EXPECT_FALSE(ParseMenuResource(b->bytes.data(), b->bytes.size(), items));
    }
}

TEST(MenuAccelerators, TheTextAfterTheTabIsAHotKey)
{
    struct Case {
        const char* text;
        bool found;
        // Accelerator bits as in the Win32 ACCEL structure: 0x01 virtual key, 0x04 shift, 0x08
        // control, 0x10 alt. The key is a virtual-key code, so F4 is 0x73 and a letter is its
        // capital.
        uint8_t virt;
        uint16_t key;
    } cases[] = {
        {"Open\tCtrl+O", true, 0x01 | 0x08, 'O'},
        {"Save\t  ctrl+shift+s ", true, 0x01 | 0x08 | 0x04, 'S'},
        {"Quit\tAlt+F4", true, 0x01 | 0x10, 0x73},
        {"Home\tHome", true, 0x01, 0x24},  // the extended flag has no accelerator bit
        {"Plain", false, 0, 0},
    };
    for (const Case& c : cases) {
        MenuAccelerator accelerator = {};
        EXPECT_EQ(c.found, AcceleratorFromItemText(c.text, accelerator)) << c.text;
        // Without a hot key only the false result is checked, not what the accelerator then holds.
        if (!c.found) continue;
        EXPECT_EQ(c.virt, accelerator.virt) << c.text;
        EXPECT_EQ(c.key, accelerator.key) << c.text;
    }
}

TEST(HotKeyText, PiecesGiveModifiersAndKeys)
{
    struct Case {
        const char* text;
        // The bits differ from the accelerator ones above: 1 shift, 2 control, 4 alt, 8 extended
        // key, so "ctrl+alt+home" is 2 + 4 + 8 = 0x0E. The last key named wins ("F5+F6" gives F6),
        // empty pieces are skipped, and a name that is not known, such as "f13" or "Tab", counts
        // as its first letter in upper case.
        uint8_t modifiers, key;
    } cases[] = {
        {"ctrl+alt+home", 0x0E, 0x24}, {"Shift+x", 0x01, 0x58}, {"F5+F6", 0x00, 0x75},   {"CTRL+SHIFT+F5", 0x03, 0x74},
        {"num 7", 0x00, 0x67},         {"F12", 0x00, 0x7B},     {"f13", 0x00, 'F'},      {"ins", 0x08, 0x2D},
        {"++a++", 0x00, 'A'},          {"", 0x00, 0x00},        {"END+ctrl", 0x0A, 0x23}, {"Tab", 0x00, 'T'},
    };
    for (const Case& c : cases) {
        HotKey hot = ParseHotKeyText(c.text);
        EXPECT_EQ(c.modifiers, hot.modifiers) << c.text;
        EXPECT_EQ(c.key, hot.key) << c.text;
    }
}

}  // namespace
