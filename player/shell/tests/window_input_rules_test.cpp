/*
 * Checks the window's input decisions as plain functions: the step a mouse message leads to,
 * whether a key message closes the window or passes on, and which menu ids belong to the control.
 * The tests fill in ordinary values and read back the answer, so they need no window and no
 * message loop. Messages are given by their Win32 numbers.
 */
#include <gtest/gtest.h>

#include "window_input_rules.h"

namespace {

constexpr uint32_t kMove = 0x200, kLDown = 0x201, kLUp = 0x202, kLDbl = 0x203, kRDown = 0x204, kRUp = 0x205,
                   kRDbl = 0x206, kMDown = 0x207;
constexpr uint32_t kKeyDown = 0x100, kKeyUp = 0x101, kChar = 0x102, kSysKeyUp = 0x105, kSysChar = 0x106;

// Setting 0 passes a button's messages on, while 2 keeps its clicks from the control. Moves look
// at the left setting only for dragging, so a move still passes with left 2. The middle press
// passes even with both settings at 2.
TEST(MouseFilterSteps, FollowTheClickSettings)
{
    using S = MouseFilterStep;
    struct Case {
        uint32_t msg, left, right;
        S step;
    } cases[] = {
        {kLDown, 0, 0, S::Pass},       {kLDown, 1, 0, S::BeginDrag},  {kLDown, 2, 0, S::Swallow},
        {kMove, 0, 0, S::Pass},        {kMove, 1, 0, S::DragMove},    {kMove, 2, 0, S::Pass},
        {kLUp, 0, 0, S::Pass},         {kLUp, 1, 0, S::EndDrag},      {kLUp, 2, 0, S::Swallow},
        {kLDbl, 0, 0, S::Pass},        {kLDbl, 1, 0, S::Swallow},     {kLDbl, 2, 0, S::Swallow},
        {kRDown, 0, 0, S::Pass},       {kRDown, 0, 1, S::PlayerMenu}, {kRDown, 0, 2, S::ClickAsLeft},
        {kRUp, 0, 0, S::Pass},         {kRUp, 0, 1, S::Swallow},      {kRUp, 0, 2, S::Swallow},
        {kRDbl, 0, 0, S::Pass},        {kRDbl, 0, 1, S::Pass},        {kRDbl, 0, 2, S::Swallow},
        {kMDown, 2, 2, S::Pass},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseMouseFilterStep(c.msg, c.left, c.right), c.step)
            << std::hex << c.msg << " left " << c.left << " right " << c.right;
}

// Fields not set here keep their defaults, so a test switches on only the settings it is about.
KeyFilterInput Key(uint32_t msg, uint32_t key)
{
    KeyFilterInput in;
    in.msg = msg;
    in.key = key;
    return in;
}

TEST(KeyFilterSteps, EscClosesOnReleaseOnly)
{
    KeyFilterInput in = Key(kKeyDown, 0x1B);
    // Bit 0x1 turns Esc on and 0x10 the hot key, so with 0x10 alone an Esc release does not close.
    in.exitKeys = 0x1;
    EXPECT_FALSE(ChooseKeyFilterStep(in).close);
    EXPECT_TRUE(ChooseKeyFilterStep(in).pass);
    in.msg = kKeyUp;
    EXPECT_TRUE(ChooseKeyFilterStep(in).close);
    in.msg = kSysKeyUp;
    EXPECT_TRUE(ChooseKeyFilterStep(in).close);
    in.exitKeys = 0x10;  // only the hot key
    EXPECT_FALSE(ChooseKeyFilterStep(in).close);
}

TEST(KeyFilterSteps, HotKeyNeedsItsModifiersAndToleratesOthers)
{
    KeyFilterInput in = Key(kKeyUp, 'Q');
    in.exitKeys = 0x10;
    in.hotKeyCode = 'Q';
    in.hotKeyModifiers = kHotKeyCtrl;
    // Alt is extra here and does no harm; Alt alone, below, fails because the needed Ctrl is
    // missing.
    in.modifiersDown = kHotKeyCtrl | kHotKeyAlt;
    EXPECT_TRUE(ChooseKeyFilterStep(in).close);
    in.modifiersDown = kHotKeyAlt;
    EXPECT_FALSE(ChooseKeyFilterStep(in).close);
    in.modifiersDown = kHotKeyCtrl;
    in.key = 'W';
    EXPECT_FALSE(ChooseKeyFilterStep(in).close);
    in.key = 'Q';
    in.exitKeys = 0;
    EXPECT_FALSE(ChooseKeyFilterStep(in).close);
}

TEST(KeyFilterSteps, KeyPressIgnoreSwallowsKeysAndOtherMessagesAreSwallowed)
{
    for (uint32_t msg : {kKeyDown, kKeyUp, kChar, kSysKeyUp, kSysChar}) {
        KeyFilterInput in = Key(msg, 'A');
        in.keyPress = 0x1;
        EXPECT_TRUE(ChooseKeyFilterStep(in).pass) << msg;
        // The added 0x10 is the bit that swallows; with 0x1 alone the same messages pass.
        in.keyPress = 0x11;
        EXPECT_FALSE(ChooseKeyFilterStep(in).pass) << msg;
    }
    KeyFilterInput esc = Key(kKeyUp, 0x1B);
    esc.exitKeys = 0x1;
    esc.keyPress = 0x10;  // still closes while swallowing
    KeyFilterStep step = ChooseKeyFilterStep(esc);
    EXPECT_TRUE(step.close);
    EXPECT_FALSE(step.pass);
    EXPECT_FALSE(ChooseKeyFilterStep(Key(0x0200, 0)).pass);
}

TEST(ControlMenuCommands, AreTheFlashPlayerIds)
{
    for (uint32_t id : {20025u, 20030u, 20034u, 20037u, 20039u, 20044u, 20046u}) EXPECT_TRUE(IsControlMenuCommand(id));
    // Direct neighbours such as 20024 and 20026 are refused, so the ids form a list and not a
    // range.
    for (uint32_t id : {0u, 20024u, 20026u, 20033u, 20038u, 20045u, 32777u}) EXPECT_FALSE(IsControlMenuCommand(id));
}

}  // namespace
