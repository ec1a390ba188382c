/*
 * Checks the decisions behind a tray icon as plain functions of their arguments, without making an
 * icon or a window. Fixed inputs cover text limits, icon names, mouse messages, window states and
 * menu commands. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "tray_icon.h"

namespace {

TEST(TrayRules, TextsAreCutToTheirLimits)
{
    EXPECT_EQ(127u, CutTrayText(std::string(200, 't'), kTrayTipMax).size());
    EXPECT_EQ(63u, CutTrayText(std::string(100, 'b'), kBalloonTitleMax).size());
    EXPECT_EQ("short", CutTrayText("short", kBalloonTextMax));
}

TEST(TrayRules, BalloonIconNamesIgnoreCase)
{
    EXPECT_EQ(1, BalloonIconFromName("Info"));
    EXPECT_EQ(2, BalloonIconFromName("WARNING"));
    EXPECT_EQ(3, BalloonIconFromName("error"));
    EXPECT_EQ(0, BalloonIconFromName("warn"));
    // The whole name must match: neither a shortened nor a lengthened one counts.
    EXPECT_EQ(0, BalloonIconFromName("errors"));
    EXPECT_EQ(0, BalloonIconFromName(""));
}

TEST(TrayRules, MouseMessagesMapToEvents)
{
    EXPECT_EQ(0, TrayEventIndex(0x200));
    EXPECT_EQ(1, TrayEventIndex(0x202));
    EXPECT_EQ(2, TrayEventIndex(0x205));
    EXPECT_EQ(3, TrayEventIndex(0x203));
    EXPECT_EQ(4, TrayEventIndex(0x206));
    // 0x201 and 0x204 lie among the mapped values yet give -1, so the mapping is no simple range.
    EXPECT_EQ(-1, TrayEventIndex(0x201));
    EXPECT_EQ(-1, TrayEventIndex(0x204));
}

TEST(TrayRules, ToggleAndMenuCommands)
{
    EXPECT_EQ(ToggleAction::ShowAndRestore, ChooseToggleAction(false, true));
    EXPECT_EQ(ToggleAction::Restore, ChooseToggleAction(true, true));
    EXPECT_EQ(ToggleAction::MinimizeAndHide, ChooseToggleAction(true, false));
    EXPECT_EQ(TrayWindowState::Hidden, TrayStateOf(false, false));
    EXPECT_EQ(TrayWindowState::Minimized, TrayStateOf(true, true));
    EXPECT_EQ(TrayCommandTarget::CloseWindow, ChooseTrayCommandTarget(8));
    EXPECT_EQ(TrayCommandTarget::ControlHost, ChooseTrayCommandTarget(20044));
    EXPECT_EQ(TrayCommandTarget::ToggleWindow, ChooseTrayCommandTarget(32784));
    EXPECT_EQ(TrayCommandTarget::SystemCommand, ChooseTrayCommandTarget(32777));
    // Commands without a target of their own, even 0, fall through to SystemCommand.
    EXPECT_EQ(TrayCommandTarget::SystemCommand, ChooseTrayCommandTarget(0));
}

}  // namespace
