// The rules of the player's owner-drawn menus that need no window: the
// colour adjustment of the flat style, item sizes and the item data word,
// item texts (label, accelerator text, mnemonic) and the shadow's shades.
#pragma once

#include <cstdint>
#include <string>

// A colour as 0x00BBGGRR (the layout of a Windows COLORREF).
using MenuColor = uint32_t;

// The colour with its lightness and saturation changed by the given
// percentages in HLS space: a positive p moves the value p percent of the way
// to 255, a negative p scales it to (100 + p) percent. Every step is integer
// arithmetic; the saturation change is a signed 8-bit value.
MenuColor AdjustColor(MenuColor color, int lightness_change, int saturation_change);

// The heights of a pop-up's items for a font of the given tmHeight.
int MenuItemHeight(int font_height);
int MenuSeparatorHeight(int font_height);

// The item data word of a pop-up item: bits 0-7 the height, bits 8-15 the
// widest accelerator text (low 8 bits), bits 16-31 the widest label. A
// menu-bar item carries only its text width in bits 16-31.
uint32_t PackMenuItemData(int height, int accelerator_width, int text_width);
uint32_t PackMenuBarItemData(int text_width);
inline int MenuItemDataHeight(uint32_t data) { return int(data & 0xFF); }
inline bool IsMenuBarItemData(uint32_t data) { return MenuItemDataHeight(data) == 0; }

struct MenuItemSize {
    int width;
    int height;
};
// The size that answers WM_MEASUREITEM for an item with this data word.
MenuItemSize MeasureMenuItemData(uint32_t data);

// An item's text split at its first tab: the label (with its first '&'
// removed, as it is measured) and the accelerator text after the tab.
std::wstring MenuItemLabel(const std::wstring& text);
std::wstring MenuItemAcceleratorText(const std::wstring& text);

// True when the part of the text before the tab has a mnemonic '&' (not
// itself after an '&') followed by the character, compared in upper case.
// The text is scanned from its end.
bool MenuTextHasMnemonic(const std::wstring& text, wchar_t character);

// The darkening, in percent of the original channel value, of line k of a
// 4-pixel shadow strip (0 the outermost, 3 the innermost) at the given
// distance from the strip's start (the first three pixels fade in).
int MenuShadowPercent(int line, int distance_from_start);

// One channel-wise darkening of a colour to the given percent.
MenuColor DarkenColor(MenuColor color, int percent);
