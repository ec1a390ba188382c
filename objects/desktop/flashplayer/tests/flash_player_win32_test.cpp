// FlashPlayer in a real main frame with the stand-in control under Wine:
// variables and binding through the control, frames and properties, the
// movie-to-window mapping over the real client area, the movie file's
// information, and what the control's call journal saw.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "flashctl_test_support.h"
#include "main_frame.h"
#include "objects/desktop/main_window_win32.h"
#include "player/shell/tests/main_frame_fixture.h"
#include "player_state.h"

namespace {

// Drives the script object FlashPlayer inside a real frame window: each test runs script text
// through RunAsResource and compares the string that the script's last expression yields. The
// fixture writes a small movie to a scratch file, creates the frame with the control's journal
// switched on, and then loads the movie. Several tests check two sides, the script's answer and
// the calls that the journal shows arriving at the control. Script globals outlive a single
// RunAsResource call, so a later script can read what an earlier one set. Paths are narrowed unit
// by unit, which only keeps ASCII paths intact.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Three frames at 10 frames a second, the middle one labelled.
std::vector<uint8_t> ThreeFrameMovie()
{
    swf::WriterOptions options;
    // The rate is 8.8 fixed point: 10 << 8 is 2560, which getMovieInfo later reports as 10.
    options.frame_rate = 10 << 8;
    swf::Writer w(options);
    w.set_background(0x336699);
    w.show_frame();
    // Written before the second show_frame, the label belongs to the second frame, which is frame
    // 1 for a script counting from 0.
    w.frame_label("middle");
    w.show_frame();
    w.show_frame();
    return w.finish();
}

class FlashPlayerInFrame : public MainFrameFixture {
protected:
    void SetUp() override
    {
        // A fatal failure in the base only returns from the base's SetUp; the wrapper makes this
        // one return as well.
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::SetUp());
        ProjectSettingsRecord().behaviourFlags = 0;  // the start movie waits
        movie_ = ScratchFile(L"flashplayer.swf");
        journal_ = ScratchFile(L"flashplayer_journal.txt");
        // Entries left by an earlier run would otherwise be found by the journal searches.
        DeleteFileW(journal_.c_str());
        ASSERT_TRUE(flashctl_test::WriteBytes(movie_, ThreeFrameMovie()));
        // The control keeps its call journal from its creation on.
        SetEnvironmentVariableW(L"QV_FLASHCTL_JOURNAL", journal_.c_str());
        MakeFrame();
        SetEnvironmentVariableW(L"QV_FLASHCTL_JOURNAL", nullptr);
        // A fatal failure inside MakeFrame returns only from there, and the lines below need a
        // usable frame_.
        if (HasFatalFailure()) return;
        ShowFrameAt(HWND_TOPMOST, 100, 100, 500, 400);
        frame_->LoadStartMovie(Narrow(movie_));
    }
    void TearDown() override
    {
        MainFrameFixture::TearDown();
        // The silent print flag is static and outlives the frame. One test switches it on through
        // showPrintDlg, so it is reset here, where it also happens after a failed test.
        CMainFrame::SetSilentPrint(false);
    }

    // Reads the file anew on each call, so the result covers what the control has written up to
    // that moment.
    std::string Journal() { return flashctl_test::ReadText(journal_); }

    std::wstring movie_, journal_;
};

TEST_F(FlashPlayerInFrame, ContextMenuHandlerTakesTheFlashWindowsRightClicks)
{
    std::string handle = RunAsResource("var clicks = 0; FlashPlayer.onContextMenu = function() { clicks++; };"
                                       "'' + FlashPlayer.window.handle;");
    // The script gives the handle as decimal text; going through uintptr_t keeps its full pointer
    // width.
    HWND flash = reinterpret_cast<HWND>(uintptr_t(std::stoull(handle)));
    ASSERT_TRUE(IsWindow(flash)) << handle;
    // Both messages reach the handler and stop there (no control menu).
    SendMessageW(flash, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5));
    // WM_CONTEXTMENU carries screen coordinates, unlike the button message above, whose 5,5 is
    // relative to the window.
    SendMessageW(flash, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(flash), MAKELPARAM(110, 110));
    EXPECT_EQ("2 true", RunAsResource("'' + clicks + ' ' + (FlashPlayer.window.handle == " + handle + ");"));
}

TEST_F(FlashPlayerInFrame, BindingPullsAndPushesThroughTheControl)
{
    // updateData() pulls the bound variables in and gives them types: '12' and '1.5' become
    // numbers, while 'True' stays a string because only the lower-case spelling is a boolean. The
    // sum proves the type: a number gives 12 + 8 = 20, a string would give '128'.
    // updateData(false) pushes the cells back.
    EXPECT_EQ("number 12 number 1.5 string True | 20",
              RunAsResource("FlashPlayer.setVariable('game.score', '12');"
                            "FlashPlayer.setVariable('game.speed', '1.5');"
                            "FlashPlayer.setVariable('game.name', 'True');"
                            "FlashPlayer.bindData('game.score', 'game.speed', 'game.name');"
                            "FlashPlayer.updateData();"
                            "var s = FlashPlayer['game.score'], v = FlashPlayer['game.speed'],"
                            " n = FlashPlayer['game.name'];"
                            "var before = typeof(s) + ' ' + s + ' ' + typeof(v) + ' ' + v + ' ' + typeof(n) + ' ' + n;"
                            "FlashPlayer['game.score'] = s + 8;"
                            "FlashPlayer.updateData(false);"
                            "before + ' | ' + FlashPlayer.getVariable('game.score');"));
    EXPECT_NE(std::string::npos, Journal().find("SetVariable(\"game.score\", \"20\")")) << Journal();
}

TEST_F(FlashPlayerInFrame, MovieClipsReadAndWriteBoundCells)
{
    // Binding 'hero.lives' makes 'hero' a path prefix, so FlashPlayer.hero answers with a
    // MovieClip. Its member lives is the bound cell itself, which is why the 8 written there goes
    // out with updateData(false).
    EXPECT_EQ("[object MovieClip] 7 | 8",
              RunAsResource("FlashPlayer.setVariable('hero.lives', '7');"
                            "FlashPlayer.bindData('hero.lives'); FlashPlayer.updateData();"
                            "var hero = FlashPlayer.hero; var before = hero + ' ' + hero.lives;"
                            "hero.lives = 8; FlashPlayer.updateData(false);"
                            "before + ' | ' + FlashPlayer.getVariable('hero.lives');"));
}

TEST_F(FlashPlayerInFrame, ArraysAndObjectsRoundTrip)
{
    // getArray reads 'list' by its elements and length, but 'csv' as comma-separated text whose
    // empty pieces are dropped, so 'x,,y' has length 2.
    EXPECT_EQ("3 a b c | 2 x y | 5",
              RunAsResource("FlashPlayer.putArray('list', ['a', 'b', 'c']);"
                            "FlashPlayer.setVariable('list.length', '3');"
                            "var l = FlashPlayer.getArray('list');"
                            "FlashPlayer.setVariable('csv', 'x,,y');"
                            "var c = FlashPlayer.getArray('csv');"
                            "var p = {}; p.x = 5; FlashPlayer.putObject('point', p);"
                            "l.length + ' ' + l[0] + ' ' + l[1] + ' ' + l[2] + ' | ' +"
                            " c.length + ' ' + c[0] + ' ' + c[1] + ' | ' + FlashPlayer.getObject('point', 'x').x;"));
    std::string journal = Journal();
    EXPECT_NE(std::string::npos, journal.find("SetVariable(\"list.2\", \"c\")")) << journal;
    EXPECT_NE(std::string::npos, journal.find("SetVariable(\"point.x\", \"5\")")) << journal;
    // putArray leaves the length to the script: the one write is its own.
    size_t first = journal.find("SetVariable(\"list.length\"");
    // Must be fatal: npos + 1 wraps to 0, and the next search would start again from the
    // beginning.
    ASSERT_NE(std::string::npos, first) << journal;
    EXPECT_EQ(std::string::npos, journal.find("SetVariable(\"list.length\"", first + 1)) << journal;
}

TEST_F(FlashPlayerInFrame, FramesPropertiesAndTargets)
{
    // Frames count from 0, so gotoFrame(2) lands on the last of three. A whole number such as 5 is
    // refused by targetSetPropertyNum, which returns undefined, while 2.5 is passed on and returns
    // true.
    EXPECT_EQ("3 false 2 middle true undefined true 2.5",
              RunAsResource("FlashPlayer.gotoFrame(2);"
                            "var total = FlashPlayer.totalFrames, playing = FlashPlayer.isPlaying(),"
                            " now = FlashPlayer.currentFrame();"
                            "FlashPlayer.targetGotoLabel('_root', 'middle');"
                            "var label = FlashPlayer.targetCurrentLabel('_root');"
                            "var fails = FlashPlayer.targetSetPropertyNum('_root', 5, 5);"
                            "var sets = FlashPlayer.targetSetPropertyNum('_root', 5, 2.5);"
                            "total + ' ' + playing + ' ' + now + ' ' + label + ' ' + FlashPlayer.frameLoaded(1) + ' ' +"
                            " fails + ' ' + sets + ' ' + FlashPlayer.targetGetPropertyNum('_root', 5);"));
    // The refused value must not have reached the control at all.
    EXPECT_EQ(std::string::npos, Journal().find("TSetPropertyNum(\"_root\", 5, 5)")) << Journal();

    // Playing moves the frames on the control's timer.
    RunAsResource("FlashPlayer.rewind(); FlashPlayer.playing = true; 'x';");
    // After the rewind the movie stands at frame 0, so any other frame seen while pumping messages
    // proves that it plays.
    EXPECT_TRUE(PumpUntil([&] { return RunAsResource("'' + FlashPlayer.currentFrame();") != "0"; }, 10000));
    EXPECT_EQ("true 0x80000 ShowAll",
              RunAsResource("FlashPlayer.playing = 1; FlashPlayer.scaleMode = 'x';"
                            "FlashPlayer.playing + ' 0x' + FlashPlayer.flashVersion().toString(16) + ' ' +"
                            " FlashPlayer.scale;"));
    EXPECT_EQ("false", RunAsResource("FlashPlayer.showPrintDlg = false; '' + FlashPlayer.showPrintDlg;"));
    // showPrintDlg is the inverse of the frame's silent print flag: false in the script means true
    // here.
    EXPECT_TRUE(CMainFrame::GetSilentPrint());
}

TEST_F(FlashPlayerInFrame, MovieToWindowUsesTheClientAreaAndInfoReadsTheFile)
{
    RECT client;
    // The client area is measured, not assumed, and since its left and top are 0, right and bottom
    // are its width and height.
    GetClientRect(frame_->hwnd(), &client);
    int stage_width = 0, stage_height = 0;
    frame_->GetMovieStageSize(&stage_width, &stage_height);
    ASSERT_GT(stage_width, 0);
    // Exact fit: the stage's corners are the client's.
    EXPECT_EQ("0 " + std::to_string(client.right) + " 0 " + std::to_string(client.bottom),
              RunAsResource("FlashPlayer.scaleMode = 2;"
                            "var r = FlashPlayer.movieToWindow(0, " + std::to_string(stage_width) + ", 0, " +
                            std::to_string(stage_height) + ");"
                            "r.left + ' ' + r.right + ' ' + r.top + ' ' + r.bottom;"));

    std::string path = Narrow(movie_);
    // In a script string literal a backslash starts an escape, and Windows accepts forward slashes
    // in paths too.
    for (char& c : path)
        if (c == '\\') c = '/';
    // A file that does not exist gives null rather than an error, which the concatenation turns
    // into the text "null".
    EXPECT_EQ("0 " + std::to_string(stage_width) + " 10 3 true null",
              RunAsResource("var i = FlashPlayer.getMovieInfo('" + path + "');"
                            "i.frameSize.xMin + ' ' + i.frameSize.xMax + ' ' + i.rate + ' ' + i.frameCount + ' ' +"
                            " (i.version > 0) + ' ' + FlashPlayer.getMovieInfo('" + path + ".missing.swf');"));
}

}  // namespace
