// The Menu object's rules that need no window: command ids for command
// strings, the layout of "MENUS" menu resources, and accelerators from item
// texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr uint32_t kFirstMenuCommandId = 47000;
constexpr uint32_t kLastMenuCommandId = 56999;

uint32_t MenuCommandHash(const std::string& command);

// A free id for the command: its hash start (47000 + hash mod 191), probed
// in steps of 191 below 53999, then the ids 54000 to 56998 in turn; -1 when
// every one is taken.
int32_t FindFreeMenuCommandId(const std::string& command, const std::function<bool(uint32_t)>& taken);

// Item flags of a menu resource.
constexpr uint32_t kMenuItemSeparator = 0x1, kMenuItemPopup = 0x2, kMenuItemDisabled = 0x4,
                   kMenuItemChecked = 0x8, kMenuItemGrayed = 0x10, kMenuItemDefault = 0x40;

struct MenuResourceItem {
    uint32_t flags = 0;
    std::u16string command, caption, icon;
    std::vector<MenuResourceItem> children;  // sub-menu items (flag 0x2)
};

// Little-endian: three u32 and three strings of header (ignored), a u32
// item count and the items; each item is u32 flags, two ignored u32, the
// command, caption and icon strings and, for a sub-menu, a u32 child count
// and the children. A string is a u32 count of UTF-16 units including the
// terminator, then the units (0: no string). False for anything cut short,
// counts larger than the bytes left, or nesting deeper than kMaxMenuDepth.
constexpr int kMaxMenuDepth = 32;
bool ParseMenuResource(const uint8_t* data, size_t size, std::vector<MenuResourceItem>& items);

// The accelerator an item text asks for: the part after its first tab,
// blanks trimmed, as hot-key text. False without a tab.
struct MenuAccelerator {
    uint8_t virt;  // FVIRTKEY, plus FSHIFT 0x04, FCONTROL 0x08, FALT 0x10
    uint16_t key;
};
bool AcceleratorFromItemText(const std::string& text, MenuAccelerator& accelerator);
