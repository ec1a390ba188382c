/*
 * Decides, without touching a window, what a mouse or key message should lead to, so that the
 * window code only has to carry out the answer. The functions depend on their arguments alone and
 * remember nothing between messages; a drag is therefore tracked by the caller, and the mouse
 * table merely names its steps. An unlisted message passes for the mouse but is withheld for the
 * keyboard.
 */
#include "window_input_rules.h"

namespace {

constexpr uint32_t kMouseMove = 0x200, kLButtonDown = 0x201, kLButtonUp = 0x202, kLButtonDblClk = 0x203,
                   kRButtonDown = 0x204, kRButtonUp = 0x205, kRButtonDblClk = 0x206;
constexpr uint32_t kKeyDown = 0x100, kKeyUp = 0x101, kChar = 0x102, kSysKeyDown = 0x104, kSysKeyUp = 0x105,
                   kSysChar = 0x106;
constexpr uint32_t kEscape = 0x1B;

}  // namespace

MouseFilterStep ChooseMouseFilterStep(uint32_t msg, uint32_t left, uint32_t right)
{
    using S = MouseFilterStep;
    switch (msg) {
    case kLButtonDown:
        return left == 0 ? S::Pass : left == 1 ? S::BeginDrag : left == 2 ? S::Swallow : S::Pass;
    case kMouseMove:
        return left == 1 ? S::DragMove : S::Pass;
    case kLButtonUp:
        return left == 1 ? S::EndDrag : left == 2 ? S::Swallow : S::Pass;
    case kLButtonDblClk:
        return left == 0 ? S::Pass : S::Swallow;
    case kRButtonDown:
        return right == 1 ? S::PlayerMenu : right == 2 ? S::ClickAsLeft : S::Pass;
    case kRButtonUp:
        return right == 0 ? S::Pass : S::Swallow;
    case kRButtonDblClk:
        return right == 2 ? S::Swallow : S::Pass;
    default:
        return S::Pass;
    }
}

KeyFilterStep ChooseKeyFilterStep(const KeyFilterInput& in)
{
    KeyFilterStep step;
    // Closing is tested on key-up messages only, so auto-repeated key-downs cannot request it. It
    // is independent of pass: one release may both close the window and reach the control.
    if (in.msg == kKeyUp || in.msg == kSysKeyUp) {
        if ((in.exitKeys & 0x1) && in.key == kEscape) step.close = true;
        if ((in.exitKeys & 0x10) && in.key == in.hotKeyCode) {
            const uint16_t wanted = in.hotKeyModifiers & (kHotKeyShift | kHotKeyCtrl | kHotKeyAlt);
            // Extra held modifiers are tolerated: with Ctrl wanted (0x2) and Ctrl+Shift held
            // (0x3), 0x3 & 0x2 is 0x2, a match.
            if ((in.modifiersDown & wanted) == wanted) step.close = true;
        }
    }
    switch (in.msg) {
    case kKeyDown: case kKeyUp: case kChar: case kSysKeyDown: case kSysKeyUp: case kSysChar:
        step.pass = !(in.keyPress & 0x10);
        break;
    default:
        step.pass = false;
        break;
    }
    return step;
}

bool IsControlMenuCommand(uint32_t id)
{
    return id == 20025 || id == 20030 || (id >= 20034 && id <= 20037) || (id >= 20039 && id <= 20044) ||
           id == 20046;
}
