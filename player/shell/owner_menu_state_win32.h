// State shared by the owner-drawn menu painter and the menu-window subclass:
// the screen rectangle of the menu-bar item drawn open (empty when none), a
// counter of drawn items, and whether the pop-ups get the player's own
// shadow (systems older than Windows XP, which draw none themselves).
#pragma once

#include <windows.h>

#include "owner_menu_rules.h"

struct OwnerMenuDrawState {
    RECT open_bar_item = {0, 0, 0, 0};
    unsigned drawn_items = 0;
};
OwnerMenuDrawState& OwnerMenuState();

bool MenusNeedOwnShadow();

// A system colour changed by AdjustColor.
inline COLORREF AdjustSysColor(int index, int lightness_change, int saturation_change)
{
    return COLORREF(AdjustColor(MenuColor(GetSysColor(index)), lightness_change, saturation_change));
}

// Darkens a strip of pixels of the DC (from the source DC, or from itself) in
// the 4-pixel shadow shades; vertical strips run down from y, horizontal ones
// right from x.
void DrawShadowStrip(HDC dc, HDC source, const RECT& strip, bool vertical);
