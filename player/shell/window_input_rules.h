// What the main control's mouse and key filters do with one message, by the
// interaction settings. The window work (capture, moving the window, menus)
// is done by the Windows side; these tables only choose the step.
#pragma once

#include <cstdint>

enum class MouseFilterStep {
    Pass,            // hand the message to the control
    Swallow,         // drop it
    BeginDrag,       // left press that may start dragging the window
    DragMove,        // a move while the left button drags the window
    EndDrag,         // left release ending a drag
    PlayerMenu,      // right press showing the player's menu
    ClickAsLeft,     // right press acting as a left click
};

// left_click: 0 control, 1 drag the window, 2 ignore.
// right_click: 0 control's menu, 1 player's menu, 2 left click.
MouseFilterStep ChooseMouseFilterStep(uint32_t msg, uint32_t left_click, uint32_t right_click);

// Hot-key modifier bits (the hot-key control's encoding).
constexpr uint16_t kHotKeyShift = 0x1, kHotKeyCtrl = 0x2, kHotKeyAlt = 0x4;

struct KeyFilterInput {
    uint32_t msg = 0, key = 0;
    uint32_t keyPress = 0, exitKeys = 0;
    uint16_t hotKeyCode = 0, hotKeyModifiers = 0;
    uint16_t modifiersDown = 0;  // the same bits for the keys held now
};

struct KeyFilterStep {
    bool close = false;  // post WM_CLOSE to the window
    bool pass = false;   // hand the message to the control
};

KeyFilterStep ChooseKeyFilterStep(const KeyFilterInput& in);

// The Flash Player menu commands that go to the control's host, wherever the
// menu was shown (the player's pop-up menu, the tray menu).
bool IsControlMenuCommand(uint32_t id);
