// Splash windows under Wine with the stand-in control: SplashWnd showing a
// movie until its timeout, Splash2's thread showing one centred for its
// display time or until close; the movies' backgrounds checked by pixel.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "engine/vm/script_interp.h"
#include "flashctl_test_support.h"
#include "objects/desktop/host_text.h"
#include "player/classes/class_registration.h"
#include "splash_window.h"
#include "window.h"

namespace {

using RegisterProc = HRESULT(STDAPICALLTYPE*)();

// Runs this thread's message loop until the condition holds or the time is up. Windows made on
// this thread get their timers and painting only through such a loop. The condition is tested
// before the clock, so one that is already true succeeds even with a timeout of 0.
bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms)
{
    DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - start > timeout_ms) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
    return true;
}

// Reads from the screen's own device context, so the result is what is really visible at that
// point, including any window lying on top.
COLORREF ScreenPixel(int x, int y)
{
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return c;
}

// Cuts each character to one byte, so it suits only paths in plain ASCII.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

BOOL CALLBACK FindOtherThreadSplash(HWND window, LPARAM data)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    // The thread comparison leaves out a splash made by the test's own thread. Returning FALSE
    // ends the enumeration, so the result travels through the pointer and not through EnumWindows'
    // return value.
    if (std::wstring(name) == L"QuorvanSplash" && IsWindowVisible(window) &&
        GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
    }
    return TRUE;
}

// The splash thread's window: a visible splash-class window of another thread.
HWND FindThreadSplash()
{
    HWND found = nullptr;
    EnumWindows(FindOtherThreadSplash, LPARAM(&found));
    return found;
}

// Gives each test a registered control, a fresh interpreter and two movie files. Scripts leave
// their results in global variables, which the tests read back as text.
class Splash : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ole_.ok());
        // Registered, the stand-in control is what the splashes take when the
        // program carries no installer.
        control_ = LoadLibraryW(flashctl_test::OcxPath().c_str());
        ASSERT_NE(nullptr, control_);
        auto reg = reinterpret_cast<RegisterProc>(reinterpret_cast<void*>(GetProcAddress(control_, "DllRegisterServer")));
        ASSERT_EQ(S_OK, reg());
        ClassRegistrarList registrars = player_class_registrars();
        interp_ = interp_create(nullptr, &registrars);
        ASSERT_NE(nullptr, interp_);
        movie_ = flashctl_test::ScratchPath(L"splash.swf");
        ASSERT_TRUE(flashctl_test::WriteBytes(movie_, flashctl_test::StandardMovie()));
        swf::WriterOptions options;
        options.width_px = 180;
        options.height_px = 120;
        swf::Writer red(options);
        // The second movie has its own size, 180 x 120, and its own background, so that neither
        // can be mistaken for the standard movie's. The colour is written red first and is looked
        // for later as RGB(0xC0, 0x40, 0x20).
        red.set_background(0xC04020);
        red.show_frame();
        movie2_ = flashctl_test::ScratchPath(L"splash2.swf");
        ASSERT_TRUE(flashctl_test::WriteBytes(movie2_, red.finish()));
    }
    void TearDown() override
    {
        // An open splash goes first, while the interpreter its handlers belong to is still alive.
        // A test that has destroyed the interpreter itself leaves interp_ null, and it is then
        // skipped.
        if (CSplashWnd* splash = CSplashWnd::Current()) DestroyWindow(splash->hwnd());
        if (interp_) interp_destroy(interp_);
        auto unreg =
            reinterpret_cast<RegisterProc>(reinterpret_cast<void*>(GetProcAddress(control_, "DllUnregisterServer")));
        if (unreg) unreg();
        DeleteFileW(movie_.c_str());
        DeleteFileW(movie2_.c_str());
    }

    void Run(const std::string& source)
    {
        // A failed assertion here leaves only this helper, and the calling test goes on.
        ASSERT_EQ(1, interp_eval_source(interp_, source.c_str())) << source;
    }
    std::string Global(const char* name)
    {
        return host_text_to_ansi(interp_->vm, vm_global(interp_->vm, name));
    }
    std::string Quoted(const std::wstring& path)
    {
        std::string text;
        // A backslash starts an escape in a script string, so each one is doubled: C:\a becomes
        // "C:\\a".
        for (char c : Narrow(path)) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return "\"" + text + "\"";
    }

    // Members are destroyed after TearDown, so the OLE session outlasts the windows and the
    // interpreter closed there.
    classlib::OleSession ole_;
    HMODULE control_ = nullptr;
    ScriptInterp* interp_ = nullptr;
    std::wstring movie_, movie2_;
};

TEST_F(Splash, SplashWndShowsItsMovieUntilTheTimeout)
{
    // The second call, without new and with another size, must give the splash that already
    // exists. Assigning a string to onTimeout must leave the function in place, which the typeof
    // shows.
    Run("var s = new SplashWnd(200, 150, false); var again = SplashWnd(10, 10);"
        "var text = String(s) + ' ' + String(again); var got = ''; var ended = '';"
        "s.onFSCommand = function(c, a) { got = got + c + '(' + a + ')'; };"
        "s.onTimeout = function() { ended = 'yes'; }; s.onTimeout = 'ignored';"
        "var handler = typeof s.onTimeout;");
    EXPECT_EQ("[object SplashWindow] [object SplashWindow]", Global("text"));
    EXPECT_EQ("function", Global("handler"));
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(nullptr, splash);
    HWND window = splash->hwnd();
    RECT r;
    GetWindowRect(window, &r);
    // The window waits one pixel further out than its own size: -200 - 1 and -150 - 1.
    EXPECT_EQ(-201, r.left);  // just off the screen until placed
    EXPECT_EQ(-151, r.top);
    EXPECT_EQ(200, r.right - r.left);  // the second constructor changed nothing
    EXPECT_EQ(150, r.bottom - r.top);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // The script places it through its Window value.
    Run("var w = s.window; var same = String(w.handle == SplashWnd().window.handle); w.move(300, 200, 500, 350);");
    EXPECT_EQ("true", Global("same"));
    GetWindowRect(window, &r);
    EXPECT_EQ(300, r.left);
    EXPECT_EQ(200, r.top);
    EXPECT_EQ(200, r.right - r.left);
    EXPECT_EQ(150, r.bottom - r.top);
    Run("s.loadSWF(" + Quoted(movie_) + "); s.timeout = '500';");
    EXPECT_EQ(0u, splash->timer_id);  // a string starts no timer
    // The point lies 10 pixels inside the window placed at (300, 200).
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(310, 210) == RGB(0x20, 0x80, 0xC0); }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return Global("got").find("Zelph_Run(Initialize)") != std::string::npos; }, 5000))
        << Global("got");

    // Only a number starts the timer. It is set after the movie's colour and command have been
    // seen, so the window cannot close before those checks.
    Run("s.timeout = 400;");
    EXPECT_NE(0u, splash->timer_id);
    EXPECT_TRUE(PumpUntil([] { return CSplashWnd::Current() == nullptr; }, 5000));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ("yes", Global("ended"));

    // Gone, a new one can be made.
    Run("var t = new SplashWnd(); var none = typeof t.onTimeout;");
    ASSERT_NE(nullptr, CSplashWnd::Current());
    GetWindowRect(CSplashWnd::Current()->hwnd(), &r);
    EXPECT_EQ(0, r.right - r.left);
    EXPECT_EQ("undefined", Global("none"));
}

TEST_F(Splash, AnOpenSplashOutlivingItsInterpreterCallsNothing)
{
    Run("var s = new SplashWnd(60, 40, false);"
        "s.onTimeout = function() { trace('late'); }; s.onFSCommand = function() {}; s.timeout = 300;");
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(nullptr, splash);
    // The window is left open with its timer running. Destroying the interpreter must clear the
    // splash's script_vm, or the timeout would call into freed memory.
    interp_destroy(interp_);
    interp_ = nullptr;
    EXPECT_EQ(nullptr, splash->script_vm);
    // The timeout still closes the window, calling into no interpreter.
    EXPECT_TRUE(PumpUntil([] { return CSplashWnd::Current() == nullptr; }, 5000));
}

TEST_F(Splash, Splash2ShowsItsMovieCentredOnItsOwnThread)
{
    // The display time is required: with the movie alone the constructor gives null.
    Run("var none = String(new Splash2(" + Quoted(movie2_) + "));");
    EXPECT_EQ("null", Global("none"));

    Run("var t = new Splash2(" + Quoted(movie2_) + ", 0); var text = String(t);");
    EXPECT_EQ("[object Splash2]", Global("text"));
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = FindThreadSplash()) != nullptr; }, 10000));
    RECT r;
    // The window can be found before it has taken the movie's size, so the width is awaited
    // separately. On a screen 1024 wide the left edge is then (1024 - 180) / 2 = 422.
    ASSERT_TRUE(PumpUntil(
        [&] {
            GetWindowRect(window, &r);
            return r.right - r.left == 180;
        },
        5000));
    EXPECT_EQ(120, r.bottom - r.top);
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 180) / 2, r.left);
    EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - 120) / 2, r.top);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(r.left + 10, r.top + 10) == RGB(0xC0, 0x40, 0x20); }, 10000));

    // A display time of 0 keeps it until close.
    Sleep(300);
    EXPECT_TRUE(IsWindow(window));
    Run("t.close();");
    // Checked with no waiting in between, so close must return only after the window is gone.
    EXPECT_FALSE(IsWindow(window));
    Run("t.close();");  // once ended, nothing more

    // With a display time the thread ends by itself; close then does nothing.
    Run("var u = new Splash2(" + Quoted(movie2_) + ", 300);");
    HWND timed = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (timed = FindThreadSplash()) != nullptr; }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(timed); }, 10000));
    DWORD start = GetTickCount();
    Run("u.close(); u = null; t = null;");
    // Closing a splash whose thread has already ended must return promptly.
    EXPECT_LT(GetTickCount() - start, 1000u);
}

TEST_F(Splash, TheSplashThreadReleasesItsControlWhileItsOleSessionLasts)
{
    const std::wstring journal = flashctl_test::ScratchPath(L"splash_journal.txt");
    // A journal left by an earlier run could satisfy the wait at once, so it is removed first.
    DeleteFileW(journal.c_str());
    SetEnvironmentVariableW(L"QV_FLASHCTL_JOURNAL", journal.c_str());  // read when the control is made
    Run("var u = new Splash2(" + Quoted(movie2_) + ", 200);");
    const bool ended =
        PumpUntil([&] { return flashctl_test::ReadText(journal).find("destroy(") != std::string::npos; }, 10000);
    // Cleared so that controls made by later tests keep no journal. The text is read and the file
    // deleted before the assertion, so a failure still shows the text and leaves no file.
    SetEnvironmentVariableW(L"QV_FLASHCTL_JOURNAL", nullptr);
    const std::string text = flashctl_test::ReadText(journal);
    DeleteFileW(journal.c_str());
    ASSERT_TRUE(ended) << text;
    EXPECT_NE(std::string::npos, text.find("destroy()\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("outside COM")) << text;
    Run("u.close(); u = null;");
}

}  // namespace
