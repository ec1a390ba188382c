// The main frame with the stand-in control under Wine: the control file a
// script chooses, fscommand events running script resources, closing
// deferred while a script call runs, and the private messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/vm/script_interp.h"
#include "flash_control_interface.h"
#include "flashctl_test_support.h"
#include "fscommand.h"
#include "main_frame_fixture.h"
#include "objects/desktop/main_window_win32.h"
#include "player_state.h"
#include "trace_log.h"
#include "window_options.h"

namespace {

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// A movie whose frames send the given fscommands, one a frame.
std::vector<uint8_t> CommandMovie(const std::vector<std::pair<const char*, const char*>>& commands)
{
    swf::Writer w;
    w.set_background(0x2080C0);
    for (const auto& c : commands) {
        w.get_url(std::string("FSCommand:") + c.first, c.second);
        w.show_frame();
    }
    return w.finish();
}

class MainFrame : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::SetUp());
        ProjectSettingsRecord().behaviourFlags = 0x1;  // the start movie plays
        ProjectSettingsRecord().borderStyle = 0x100;     // resizable, with a system menu
        ProjectSettingsRecord().borderIcons = 0x111;
        trace_ = flashctl_test::ScratchPath(L"main_frame_trace.txt");
        resources_.AddScript("Initialize", "trace(\"initialized\");");
    }
    void TearDown() override
    {
        MainFrameFixture::TearDown();
        CloseTraceFile();
        DeleteFileW(trace_.c_str());
    }
    // The frame without script classes, shown. Call it through
    // ASSERT_NO_FATAL_FAILURE.
    void MakeShownFrame()
    {
        ASSERT_NO_FATAL_FAILURE(MakeFrame(nullptr));
        ShowFrameAt(HWND_TOPMOST, 480, 360, 400, 300);
    }
    std::string Trace() { return flashctl_test::ReadText(trace_); }

    std::wstring trace_;
};

TEST_F(MainFrame, CreatesTheControlTheScriptNames)
{
    ASSERT_NO_FATAL_FAILURE(MakeShownFrame());
    EXPECT_EQ(frame_.get(), CMainFrame::Instance());
    EXPECT_EQ(frame_->hwnd(), GetMainHwnd());
    ASSERT_NE(nullptr, frame_->GetFlashHwnd());
    EXPECT_EQ(frame_->hwnd(), GetParent(frame_->GetFlashHwnd()));
    EXPECT_NE(nullptr, frame_->GetFlashDispatch());
    EXPECT_EQ(frame_->GetFlashDispatch(), frame_->GetFlashDispatch());  // cached
    ASSERT_NE(nullptr, frame_->statusBar());
    EXPECT_FALSE(IsWindowVisible(frame_->statusBar()));
    EXPECT_EQ(int(kStatusBarId), GetDlgCtrlID(frame_->statusBar()));
    EXPECT_TRUE(CMainFrame::IsExternalInterfaceCapable());  // the stand-in is version 8
    EXPECT_GT(CMainFrame::StandardSystemMenuCount(), 0);
    EXPECT_NE(nullptr, GetPropW(frame_->hwnd(), L"XPWndProp_MenuXP"));

    // The control fills the client area.
    RECT client, control;
    GetClientRect(frame_->hwnd(), &client);
    GetClientRect(frame_->GetFlashHwnd(), &control);
    EXPECT_EQ(client.right, control.right);
    EXPECT_EQ(client.bottom, control.bottom);
}

TEST_F(MainFrame, AFlashPlayer7LeavesExternalInterfaceOff)
{
    SetEnvironmentVariableW(L"QV_FLASHCTL_VERSION", L"7");
    ASSERT_NO_FATAL_FAILURE(MakeShownFrame());
    SetEnvironmentVariableW(L"QV_FLASHCTL_VERSION", nullptr);
    EXPECT_FALSE(CMainFrame::IsExternalInterfaceCapable());
}

TEST_F(MainFrame, NoControlAndAnInitializeScriptAnsweringFalseFailsQuietly)
{
    resources_.AddScript("_GetFlashPlayer", "\"missing/flashctl.ocx\";");
    resources_.AddScript("Initialize", "false;");
    frame_ = std::make_unique<CMainFrame>(resources_, nullptr);
    // Nothing registered the control in this prefix, so no route finds one;
    // "Initialize" answering false keeps the failure message away.
    EXPECT_FALSE(frame_->CreateFrame(nullptr, nullptr));
    EXPECT_EQ(nullptr, frame_->hwnd());
}

TEST_F(MainFrame, TheMoviesFsCommandsRunScriptResources)
{
    ASSERT_TRUE(OpenTraceFile(Narrow(trace_)));
    ASSERT_NO_FATAL_FAILURE(MakeShownFrame());
    ASSERT_NO_FATAL_FAILURE(LoadScratchMovie(
        L"main_frame.swf",
        CommandMovie({{"ZELPH_RUN", "initialize"}, {"Zelph_AsynRun", "later"}, {"Zelph_Eval", "trace(\"eval\");"}})));
    EXPECT_EQ(320, frame_->GetFlashWnd().stageWidth());
    ASSERT_TRUE(PumpUntil([&] { return Trace().find("eval") != std::string::npos; })) << Trace();
    EXPECT_EQ(0u, Trace().find("initialized\r\neval\r\n")) << Trace();
    ASSERT_TRUE(frame_->HasAsyncRuns());
    EXPECT_EQ("later", frame_->PopAsyncRun());
    EXPECT_EQ(0, ReentrancyCount());
}

TEST_F(MainFrame, AOneFrameMovieLoopingKeepsPlayingWithoutRunningItsFrameAgain)
{
    ASSERT_TRUE(OpenTraceFile(Narrow(trace_)));
    ASSERT_NO_FATAL_FAILURE(MakeShownFrame());
    ASSERT_NO_FATAL_FAILURE(LoadScratchMovie(L"main_frame.swf", CommandMovie({{"Zelph_Eval", "trace(\"frame\");"}})));
    ASSERT_TRUE(PumpUntil([&] { return Trace().find("frame") != std::string::npos; }));
    Pump(500);  // several ticks at the movie's rate
    EXPECT_EQ("frame\r\n", Trace());
    int playing = 0;
    EXPECT_EQ(1, FlashIsPlaying(frame_->GetFlashWnd().control(), &playing));
    EXPECT_NE(0, playing);
}

TEST_F(MainFrame, InitializeAnswersItsBooleanOrTrue)
{
    ASSERT_NO_FATAL_FAILURE(MakeShownFrame());
    EXPECT_TRUE(frame_->RunInitializeScript());  // a trace, no boolean
    resources_.AddScript("Initialize2", "false;");
    const ScriptValue* result = frame_->RunScriptResource("Initialize2");
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(TagBoolean, result->tag);
    EXPECT_EQ(nullptr, frame_->RunScriptResource("absent"));
}

TEST_F(MainFrame, QuitWhileAScriptCallRunsClosesAfterItReturns)
{
    ASSERT_NO_FATAL_FAILURE(MakeShownFrame());
    HWND window = frame_->hwnd();
    {
        // A script started by a menu command, pumping messages meanwhile.
        ScriptCallScope running;
        ASSERT_NO_FATAL_FAILURE(
            LoadScratchMovie(L"main_frame.swf", CommandMovie({{"Zelph_Run", "Initialize"}, {"quit", ""}})));
        ASSERT_TRUE(PumpUntil([&] { return CMainFrame::IsClosePending(); }));
        Pump(300);
        EXPECT_TRUE(IsWindow(window));
        EXPECT_NE(nullptr, frame_->scripts().interp());
    }
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    EXPECT_FALSE(CMainFrame::IsClosePending());
    EXPECT_EQ(nullptr, frame_->scripts().interp());  // Zelph_Quit ran
    EXPECT_EQ(nullptr, GetMainHwnd());
    MSG quit;
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // the loop would end
}

TEST_F(MainFrame, ZelphQuitWhileAScriptCallRunsEndsTheInterpreterAfterItReturns)
{
    ASSERT_TRUE(OpenTraceFile(Narrow(trace_)));
    ASSERT_NO_FATAL_FAILURE(MakeShownFrame());
    {
        // A script call pumping messages meanwhile: its interpreter must survive.
        ScriptCallScope running;
        frame_->GetFlashWnd().PutLoop(false);  // the movie plays once
        ASSERT_NO_FATAL_FAILURE(
            LoadScratchMovie(L"main_frame.swf", CommandMovie({{"Zelph_Run", "Initialize"}, {"Zelph_Quit", ""}})));
        ASSERT_TRUE(PumpUntil([&] { return Trace().find("initialized") != std::string::npos; }));
        Pump(300);
        EXPECT_NE(nullptr, frame_->scripts().interp());
    }
    ASSERT_TRUE(PumpUntil([&] { return frame_->scripts().interp() == nullptr; }));
    EXPECT_TRUE(IsWindow(frame_->hwnd()));  // only the interpreter ended
    EXPECT_EQ(0, ReentrancyCount());
}

TEST_F(MainFrame, PrivateMessagesReachTheControl)
{
    ASSERT_NO_FATAL_FAILURE(MakeShownFrame());
    IShockwaveFlash* flash = frame_->GetFlashWnd().control();
    ASSERT_NE(nullptr, flash);
    SendMessageW(frame_->hwnd(), WM_SETSCALEMODE, 0, 0x10);
    EXPECT_EQ(3, frame_->GetFlashWnd().GetScaleMode());
    SendMessageW(frame_->hwnd(), WM_SETSCALEMODE, 0, 3);  // not a scale bit: nothing
    EXPECT_EQ(3, frame_->GetFlashWnd().GetScaleMode());
    SendMessageW(frame_->hwnd(), WM_SETSCALEMODE, 0, 0x2);
    EXPECT_EQ(1, frame_->GetFlashWnd().GetScaleMode());

    ProjectSettingsRecord().backgroundColor = 0x00C08020;  // a COLORREF
    long color = 0;
    SendMessageW(frame_->hwnd(), WM_SETBGCOLOR, 0, 0x1000);  // no custom colour bit
    FlashGetBackgroundColor(flash, &color);
    EXPECT_NE(0x2080C0, color);
    SendMessageW(frame_->hwnd(), WM_SETBGCOLOR, 0, 0x1001);
    FlashGetBackgroundColor(flash, &color);
    EXPECT_EQ(0x2080C0, color);

    // Context commands from the system menu go to the control's host.
    int zoom = FlashHostState().zoomStep;
    SendMessageW(frame_->hwnd(), WM_SYSCOMMAND, 20042, 0);
    EXPECT_EQ(zoom + 1, FlashHostState().zoomStep);
}

}  // namespace

namespace {

TEST_F(MainFrame, SetWindowlessPostsTheShapeAgain)
{
    ASSERT_NO_FATAL_FAILURE(MakeShownFrame());
    ScriptValue args[2] = {value_int(1), value_bool(true)};
    frame_->SetWindowShape(frame_->scripts().EnsureInterp(), args);
    EXPECT_EQ(1u, ProjectSettingsRecord().windowShape);
    MSG posted;
    EXPECT_TRUE(PeekMessageW(&posted, frame_->hwnd(), WM_APPLYSHAPE, WM_APPLYSHAPE, PM_REMOVE));
}

}  // namespace

namespace {

TEST_F(MainFrame, KeepingTheRatioCorrectsTheOtherEdgeAfterAResize)
{
    ProjectSettingsRecord().bKeepRatio = 1;
    ASSERT_NO_FATAL_FAILURE(MakeShownFrame());
    HWND w = frame_->hwnd();
    SetWindowPos(w, nullptr, 100, 100, 408, 330, SWP_NOZORDER);
    RECT window, client;
    GetWindowRect(w, &window);
    GetClientRect(w, &client);
    const int frame_w = (window.right - window.left) - client.right;
    const int frame_h = (window.bottom - window.top) - client.bottom;
    frame_->SetAspectRatio(2.0);

    // The bottom edge dragged: the width follows the client height.
    SendMessageW(w, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(w, nullptr, 0, 0, 408, 330 + 50, SWP_NOZORDER | SWP_NOMOVE);
    SendMessageW(w, WM_EXITSIZEMOVE, 0, 0);
    GetWindowRect(w, &window);
    GetClientRect(w, &client);
    EXPECT_EQ(frame_w + client.bottom * 2, window.right - window.left);

    // A side edge dragged: the height follows the client width.
    SendMessageW(w, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(w, nullptr, 0, 0, 500, window.bottom - window.top, SWP_NOZORDER | SWP_NOMOVE);
    SendMessageW(w, WM_EXITSIZEMOVE, 0, 0);
    GetWindowRect(w, &window);
    GetClientRect(w, &client);
    EXPECT_EQ(500, window.right - window.left);
    EXPECT_EQ(frame_h + client.right / 2, window.bottom - window.top);
}

}  // namespace

#include "player_app.h"

namespace {

TEST_F(MainFrame, QueuedRunsRunOneAnIdlePassInTheirOrder)
{
    ASSERT_TRUE(OpenTraceFile(Narrow(trace_)));
    resources_.AddScript("One", "trace(\"one\");");
    resources_.AddScript("Two", "trace(\"two\");");
    resources_.AddScript("Three", "trace(\"three\");");
    ASSERT_NO_FATAL_FAILURE(MakeShownFrame());
    for (const char* name : {"Three", "One", "Two"}) frame_->OnFsCommand("Zelph_AsynRun", name);
    CPlayerApp app;  // not started: only its idle work is asked for
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_TRUE(app.OnIdle(1));
    EXPECT_FALSE(app.OnIdle(2));  // the queue is empty: no more idle time wanted
    EXPECT_EQ("three\r\none\r\ntwo\r\n", Trace());
    EXPECT_FALSE(app.OnIdle(3));
}

}  // namespace
