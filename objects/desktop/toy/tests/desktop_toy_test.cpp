// DesktopToy under Wine with a main frame in this process: the main window
// flies, bounces and creeps while the test pumps messages; onStop reports
// where it stopped. Every wait polls with a generous time-out.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "main_frame.h"
#include "main_frame_fixture.h"
#include "objects/desktop/script_hooks_win32.h"
#include "player_state.h"

namespace {

// The window moves on timers: its waits allow for a slow machine.
constexpr DWORD kToyWait = 30000;

// Puts up a main frame whose start script collects every onStop call in the script variable stops,
// as [x,y|this]. The tests then read that string to learn whether and where a movement ended.
class ToyFrame : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::SetUp());
        resources_.AddScript("Initialize", "var stops = \"\";"
                                           "function noteStop(x, y) { stops += \"[\" + x + \",\" + y + \"|\" + this + \"]\"; }"
                                           "DesktopToy.onStop = noteStop;");
        // The window starts at 100,100 and is 200 wide and 150 high; the expected positions below
        // are worked out from these numbers.
        ASSERT_NO_FATAL_FAILURE(MakeInitializedFrame(nullptr, 100, 100, 200, 150));
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_, 0);
    }
    void TearDown() override
    {
        // The movement is process-wide state on a thread timer, so it is ended before the frame
        // goes. The frame is missing when SetUp failed early.
        if (frame_) Eval("DesktopToy.stop();");
        MainFrameFixture::TearDown();
    }
    RECT Where() const
    {
        RECT r;
        GetWindowRect(frame_->hwnd(), &r);
        return r;
    }
    // The text noteStop adds for one stop. The class's toString gives the part after the bar,
    // which shows that onStop runs with the class as this.
    std::string Stop(int x, int y) { return "[" + std::to_string(x) + "," + std::to_string(y) + "|[object DesktopToy]]"; }

    RECT work_ = {0, 0, 0, 0};
};

TEST_F(ToyFrame, PlainMembersAndTheSpriteNames)
{
    EXPECT_EQ("[object DesktopToy]", Eval("DesktopToy.toString();"));
    EXPECT_EQ("true", Eval("DesktopToy() == DesktopToy && new DesktopToy() == DesktopToy;"));
    EXPECT_EQ("false", Eval("DesktopToy.followCursor;"));
    EXPECT_EQ("true", Eval("DesktopToy.onStop == noteStop;"));
    EXPECT_EQ("true", Eval("DesktopToy.onStop = 5; DesktopToy.onStop == noteStop;"));  // not a function: ignored

    EXPECT_EQ("|", Eval("DesktopToy.spriteBounds + \"|\" + DesktopToy.spriteInfoFrame;"));
    EXPECT_EQ("_root.toy|measure",
              Eval("DesktopToy.spriteBounds = \"_root.toy\"; DesktopToy.spriteInfoFrame = \"measure\";"
                   "DesktopToy.spriteBounds + \"|\" + DesktopToy.spriteInfoFrame;"));
    EXPECT_EQ("_root.toy", DesktopToySpritePath());
    EXPECT_EQ("measure", DesktopToySpriteInfoFrame());

    // Stopping while nothing moves still reports where the window is.
    Eval("DesktopToy.stop();");
    EXPECT_EQ(Stop(100, 100), Eval("stops;"));
}

TEST_F(ToyFrame, ActNeedsFiveIntegers)
{
    // The three calls fail in turn on a fraction, on four arguments and on a string in place of a
    // number.
    Eval("DesktopToy.act(300, 0.5, 0, 0, 0); DesktopToy.act(300, 0, 0, 0); DesktopToy.act(\"300\", 0, 0, 0, 0);");
    const RECT start = Where();
    MSG msg;
    // Some 200 ms of pumping would let about twenty ticks through if one of the calls had started
    // a flight.
    for (int i = 0; i < 20; ++i) {
        Sleep(10);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    EXPECT_EQ(start.left, Where().left);
    EXPECT_EQ("", Eval("stops;"));
}

TEST_F(ToyFrame, AFlightToTheRightStopsAtTheWorkAreasEdge)
{
    Eval("DesktopToy.act(300, 0, 0, 0, 0);");
    ASSERT_TRUE(PumpUntil([&] { return !Eval("stops;").empty(); }, kToyWait)) << Where().left;
    // Flying level without bounce ends when the right edge of the 200 pixel wide window meets the
    // work area's, and the top stays at 100.
    const int final_left = work_.right - 200;
    EXPECT_EQ(Stop(final_left, 100), Eval("stops;"));
    EXPECT_EQ(final_left, Where().left);
    EXPECT_EQ(100, Where().top);
}

TEST_F(ToyFrame, ADroppedWindowBouncesAndRestsOnTheBottom)
{
    // The window's lower edge starts 250 pixels above the work area's bottom: 400 less its height
    // of 150.
    SetWindowPos(frame_->hwnd(), nullptr, 300, work_.bottom - 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // No start speed, a pull of 980 straight down and a loss of 80 percent. A bounce keeps
    // sqrt(0.2), about 0.45 of the speed, so the window soon rests.
    Eval("DesktopToy.act(0, 0, 980, 90, 80, true);");
    // While it bounces it leaves the bottom edge again at least once.
    bool touched = false, left_again = false;
    ASSERT_TRUE(PumpUntil([&] {
        const int bottom = Where().bottom;
        // Touching and leaving are seen by polling between ticks, so the order matters: a gap
        // counts as a bounce only after the bottom was reached.
        if (bottom == work_.bottom) touched = true;
        else if (touched) left_again = true;
        return !Eval("stops;").empty();
    }, kToyWait));
    EXPECT_TRUE(left_again);
    EXPECT_EQ(Stop(300, work_.bottom - 150), Eval("stops;"));
}

TEST_F(ToyFrame, FollowingTheCursorReplacesAFlight)
{
    Eval("DesktopToy.act(20, 0, 0, 0, 0);");
    EXPECT_EQ("true", Eval("DesktopToy.followCursor = true; DesktopToy.followCursor;"));
    const std::string stops = Eval("stops;");
    // Each recorded stop holds one bar, so counting bars counts the onStop calls.
    EXPECT_EQ(1, int(std::count(stops.begin(), stops.end(), '|')));  // the flight's end
    const RECT start = Where();
    ASSERT_TRUE(PumpUntil([&] {
        // Half the height of 150 is 75, so the cursor is level with the window's centre and the
        // creep has no vertical part. The cursor is set again at each poll in case something moved
        // it.
        SetCursorPos(work_.right - 5, start.top + 75);
        // One tick moves the window one pixel, so eight pixels take at least eight ticks.
        return Where().left >= start.left + 8;
    }, kToyWait));
    EXPECT_EQ(start.top, Where().top);  // the cursor is level with the centre
    Eval("stops = \"\"; DesktopToy.followCursor = false;");
    EXPECT_EQ("false", Eval("DesktopToy.followCursor;"));
    // Reading the position after the stop is sound because no tick moves the window any more.
    EXPECT_EQ(Stop(Where().left, Where().top), Eval("stops;"));
}

}  // namespace
