/*
 * Turns option flags into lists of menu entries for the system menu and the tray icon. Both
 * builders put the same options in the same order and add copies of one shared Flash Player
 * sub-menu; they differ in how they place separators and in the tray menu's fixed first and last
 * items.
 */
#include "player_menu_entries.h"

#include "flash_context_commands.h"

namespace {

MenuEntry BuildFlashPlayerMenu()
{
    using E = MenuEntry;
    return E::MakePopup(
        "Macromedia Flash Player",
        {E::MakeItem(kCmdZoomIn, "Zoom In"), E::MakeItem(kCmdZoomOut, "Zoom Out"), E::MakeItem(kCmdFullSize, "100%"),
         E::MakeItem(kCmdShowAll, "Show All"), E::MakeSeparator(),
         E::MakePopup("Quality", {E::MakeItem(kCmdQualityLow, "Low"), E::MakeItem(kCmdQualityMedium, "Medium"),
                                  E::MakeItem(kCmdQualityHigh, "High")}),
         E::MakeSeparator(), E::MakeItem(kCmdPlay, "Play"), E::MakeItem(kCmdLoop, "Loop"), E::MakeSeparator(),
         E::MakeItem(kCmdRewind, "Rewind"), E::MakeItem(kCmdForward, "Forward"), E::MakeItem(kCmdBack, "Back"),
         E::MakeSeparator(), E::MakeItem(20044, "About Macromedia Flash Player...")});
}

}  // namespace

// Built on the first call and then shared; callers get a reference to the one instance and copy it
// into their own lists.
const MenuEntry& FlashPlayerMenu()
{
    static const MenuEntry menu = BuildFlashPlayerMenu();
    return menu;
}

// The leading separator divides these entries from those already in the menu. About gets another
// one only when it is not alone: 0x100 gives separator, About, while 0x101 gives separator,
// Config, separator, About.
std::vector<MenuEntry> SystemMenuEntries(uint32_t items)
{
    std::vector<MenuEntry> out;
    if ((items & kItemSuppressAll) || items == 0) return out;
    out.push_back(MenuEntry::MakeSeparator());
    if (items & kItemFlashMenu) out.push_back(FlashPlayerMenu());
    if (items & kItemConfig) out.push_back(MenuEntry::MakeItem(kMenuConfig, "Config..."));
    if (items & kItemHelp) out.push_back(MenuEntry::MakeItem(kMenuHelp, "Help"));
    if (items & kItemAbout) {
        if (items != kItemAbout) out.push_back(MenuEntry::MakeSeparator());
        out.push_back(MenuEntry::MakeItem(kMenuAbout, "About..."));
    }
    return out;
}

// The toggle and Close items are present whatever the flags say. With 0x1001, a minimized window
// and the text "Demo" the list is "Restore Demo", separator, Config, Help, separator, Close.
std::vector<MenuEntry> TrayMenuEntries(uint32_t items, TrayWindowState state, const std::string& window_text)
{
    const char* verb = state == TrayWindowState::Hidden      ? "Show "
                       : state == TrayWindowState::Minimized ? "Restore "
                                                             : "Hide ";
    std::vector<MenuEntry> out;
    out.push_back(MenuEntry::MakeItem(kMenuTrayToggle, verb + window_text));
    out.push_back(MenuEntry::MakeSeparator());
    // Counts the option entries, so the separators before About and before Close appear only when
    // there is an option to set apart.
    size_t options = 0;
    if (!(items & kItemSuppressAll)) {
        if (items & kItemFlashMenu) out.push_back(FlashPlayerMenu()), ++options;
        if (items & kItemConfig) out.push_back(MenuEntry::MakeItem(kMenuConfig, "Config...")), ++options;
        if (items & kItemHelp) out.push_back(MenuEntry::MakeItem(kMenuHelp, "Help")), ++options;
        if (items & kItemAbout) {
            if (options) out.push_back(MenuEntry::MakeSeparator());
            out.push_back(MenuEntry::MakeItem(kMenuAbout, "About...")), ++options;
        }
    }
    if (options) out.push_back(MenuEntry::MakeSeparator());
    out.push_back(MenuEntry::MakeItem(kMenuTrayClose, "&Close"));
    return out;
}
