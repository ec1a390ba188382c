// The entries the player adds to menus: the Flash Player sub-menu with the
// control's commands, the option entries of the system menu ("Config...",
// "Help", "About...") and the tray icon's pop-up menu. Plain tables, turned
// into real menus by the Windows side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kMenuConfig = 32777, kMenuHelp = 32778, kMenuAbout = 32780;
constexpr uint32_t kMenuTrayToggle = 32784, kMenuTrayClose = 8;

struct MenuEntry {
    enum Kind { Item, Separator, Popup } kind = Item;
    uint32_t id = 0;
    std::string text;
    std::vector<MenuEntry> children;  // a popup's entries

    static MenuEntry MakeItem(uint32_t id, std::string text) { return {Item, id, std::move(text), {}}; }
    static MenuEntry MakeSeparator() { return {Separator, 0, {}, {}}; }
    static MenuEntry MakePopup(std::string text, std::vector<MenuEntry> children)
    {
        return {Popup, 0, std::move(text), std::move(children)};
    }
};

// The "Macromedia Flash Player" sub-menu (a popup entry).
const MenuEntry& FlashPlayerMenu();

// Context-menu item flags of the settings.
constexpr uint32_t kItemConfig = 0x1, kItemSuppressAll = 0x2, kItemFlashMenu = 0x10, kItemAbout = 0x100,
                   kItemHelp = 0x1000;

// What the system menu gets appended after its own entries; empty when the
// flags suppress them all or ask for none.
std::vector<MenuEntry> SystemMenuEntries(uint32_t items);

// The tray icon's pop-up menu. The window's state picks the first item's
// verb; the window text follows it.
enum class TrayWindowState { Hidden, Minimized, Visible };
std::vector<MenuEntry> TrayMenuEntries(uint32_t items, TrayWindowState state, const std::string& window_text);
