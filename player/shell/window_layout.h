// The window's styles and placement computed from the settings: which style
// bits the appearance removes and adds, and where the size-and-position
// settings put the window on a screen of a given size.
#pragma once

#include <cstdint>

#include "movie_rect_map.h"

struct WindowStyleChange {
    uint32_t remove = 0, add = 0, exRemove = 0, exAdd = 0;
};

WindowStyleChange ComputeWindowStyleBits(uint32_t border_style, uint32_t border_icons);

enum class PlacementAction {
    MoveAndShow,      // move (repaint) and show
    FullScreen,       // the whole screen, shown
    MoveMaximized,    // move without repaint, show maximized
    ShowOnly,         // only show
};

struct WindowPlacementInput {
    uint32_t sizeMode = 0, anchor = 0;
    int width = 0, height = 0, x = 0, y = 0;  // the settings' fields
    int screenWidth = 0, screenHeight = 0;
    PixelRect current;               // the window's rectangle now
    int frameWidth = 0, frameHeight = 0;  // window size minus client size
    int stageWidth = 0, stageHeight = 0;  // the movie's stage, 0 when unknown
};

struct WindowPlacement {
    PixelRect rect;
    PlacementAction action = PlacementAction::ShowOnly;
};

WindowPlacement ComputeWindowPlacement(const WindowPlacementInput& in);
