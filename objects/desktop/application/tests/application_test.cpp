// Application under Wine with a main frame in this process: its members
// through the global interpreter, interval timers observed while the test
// pumps messages, and the shell's hooks for the start movie and a loaded
// movie.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flashctl_test_support.h"
#include "fscommand.h"
#include "main_frame.h"
#include "main_frame_fixture.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/script_hooks_win32.h"
#include "player/trace_log.h"
#include "player/work_folder.h"
#include "player_state.h"

namespace {

// Converts each wide character by itself, without a code page, so it holds only for paths of plain
// ASCII characters.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// A window of this thread that records the last message it was sent.
struct Recorder {
    UINT msg = 0;
    // Both parameters start at 1, so a 0 found after a send was really delivered and is not left
    // over from the reset.
    WPARAM wparam = 1;
    LPARAM lparam = 1;
    int count = 0;
};
Recorder g_recorder;
LRESULT CALLBACK RecorderProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Messages below WM_APP, such as those sent while the window is created, take the default path
    // and leave the count alone. The negative answer lets the test see that the sign of a result
    // survives the way back to the script.
    if (msg >= WM_APP) {
        g_recorder = {msg, wparam, lparam, g_recorder.count + 1};
        return -5;
    }
    return DefWindowProcW(window, msg, wparam, lparam);
}

class ApplicationFrame : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::SetUp());
        // The flags and the Initialize script are set after the fixture's own set-up and before
        // the frame is made. The script gives the tests a shared counter, ticks, and a function to
        // put on a timer.
        ProjectSettingsRecord().behaviourFlags = 0x1;
        resources_.AddScript("Initialize", "var ticks = 0; function tick() { ticks++; }");
        ASSERT_NO_FATAL_FAILURE(MakeInitializedFrame(HWND_TOPMOST, 480, 360, 400, 300));
    }
    // Text that is not a number reads as 0, so "(undefined)" looks like 0 here; checks that must
    // tell the two apart compare the text from Eval instead.
    int Number(const std::string& expression) { return std::atoi(Eval(expression).c_str()); }
};

TEST_F(ApplicationFrame, PlainMembers)
{
    EXPECT_EQ("[object Application]", Eval("Application.toString();"));
    // Calling Application and using new on it both give back the one object instead of a second
    // instance.
    EXPECT_EQ("true", Eval("Application() == Application && new Application() == Application;"));
    EXPECT_EQ("(null)", Eval("Application.traceWnd;"));
    EXPECT_EQ("false", Eval("Application.isScr || Application.isPreview;"));
    EXPECT_EQ("(undefined)", Eval("Application.cursor;"));  // write-only
    EXPECT_EQ(GetCommandLineA(), Eval("Application.cmdLine;"));
    EXPECT_EQ("object", Eval("typeof Application.cmdItems;"));
    EXPECT_EQ("true", Eval("Application.cmdLine = 5; Application.cmdLine != 5;"));  // read-only

    // The settings and service objects are whatever their globals hold.
    EXPECT_EQ("42|tray", Eval("_Appearance_ = 42; _Tray_ = \"tray\"; Application.Appearance + \"|\" + Application.SysTray;"));
    EXPECT_EQ("true", Eval("Application.StatusBar == _StatusBar_;"));

    EXPECT_EQ("false", Eval("Application._stpm;"));
    // The 1 is read back as true: the member keeps a truth value, held in the host state's
    // regionMode, and not the number it was given.
    EXPECT_EQ("true", Eval("Application._stpm = 1; Application._stpm;"));
    EXPECT_TRUE(FlashHostState().regionMode);
    Eval("Application._stpm = false;");
    EXPECT_FALSE(FlashHostState().regionMode);
}

TEST_F(ApplicationFrame, IntervalTimersCallFunctionsAndMethodsUntilCleared)
{
    // An id other than 0 means the timer was made. The refused forms below answer 0 and raise no
    // error.
    EXPECT_NE("0", Eval("var t = Application.setInterval(tick, 1000); t;"));
    Eval("Application.clearInterval(t);");
    // The period must be an integer: 1000.5 is refused and not rounded. The next two calls fail
    // because the period is missing, and because 5 is no function while 10 is no method name.
    EXPECT_EQ("0", Eval("Application.setInterval(tick, 1000.5);"));
    EXPECT_EQ("0", Eval("Application.setInterval(tick);"));
    EXPECT_EQ("0", Eval("Application.setInterval(5, 10);"));

    // The object and method form: the method runs with o as this, and what follows the period is
    // passed on, so 1 and "a" arrive as a and b and got becomes "1,a".
    Eval("var o = new Object(); o.n = 0; o.got = \"\";"
         "o.tick = function (a, b) { this.n++; this.got = a + \",\" + b; };"
         "var id = Application.setInterval(o, \"tick\", 30, 1, \"a\");");
    ASSERT_TRUE(PumpUntil([&] { return Number("o.n;") >= 3; })) << Eval("o.n;");
    EXPECT_EQ("1,a", Eval("o.got;"));
    // Clearing an id twice, or passing text as an id, must do no harm.
    Eval("Application.clearInterval(id); Application.clearInterval(id); Application.clearInterval(\"x\");");
    int stopped = Number("o.n;");
    // 200 ms is more than six periods of 30 ms, so a timer that was still alive would raise the
    // count.
    Pump(200);
    EXPECT_EQ(stopped, Number("o.n;"));
    // The count of running script calls must be back at 0 once the handlers have returned.
    EXPECT_EQ(0, ReentrancyCount());
}

TEST_F(ApplicationFrame, TimerValuesSurviveCollectionAndErrorsEndOnlyOneCall)
{
    // The argument is only held by the timer while garbage is collected.
    Eval("var seen = \"\"; function look(box) { seen = box.mark; }"
         "var box = new Object(); box.mark = \"kept\";"
         "var held = Application.setInterval(look, 20, box); box = null;"
         "var junk; for (var i = 0; i < 100000; i++) junk = \"garbage \" + i;");
    // look can only read "kept" if box is still alive, and the script's own reference was set to
    // null before the garbage was made.
    ASSERT_TRUE(PumpUntil([&] { return Eval("seen;") == "kept"; }));
    // seen is emptied last, so the next "kept" must come from a call made after this second load
    // of garbage.
    Eval("for (var i = 0; i < 100000; i++) junk = \"garbage \" + i; seen = \"\";");
    ASSERT_TRUE(PumpUntil([&] { return Eval("seen;") == "kept"; }));
    Eval("Application.clearInterval(held);");

    // A failing handler keeps its timer; one that clears itself runs once.
    Eval("var failures = 0; function fail() { failures++; throw \"stop\"; }"
         "var failing = Application.setInterval(fail, 20);"
         "var once = 0, onceId; function one() { once++; Application.clearInterval(onceId); }"
         "onceId = Application.setInterval(one, 20);");
    // Three failures show that a throw ends one call and leaves the timer running.
    ASSERT_TRUE(PumpUntil([&] { return Number("failures;") >= 3; }));
    // one has the same period as fail, so it would have run again by now had its clearing from
    // inside its own call not worked. onceId is set before the first tick, since ticks come only
    // while messages are pumped.
    EXPECT_EQ(1, Number("once;"));
    Eval("Application.clearInterval(failing);");
}

TEST_F(ApplicationFrame, AHandlerNestedToTheLimitEndsWithATraceLine)
{
    // Each tick pumps messages, so the next tick runs inside it, until the
    // interpreter's nesting limit refuses one: the timer drops that tick with
    // a trace line, and nothing crosses the system's frames (which would end
    // the process).
    std::string log = Narrow(flashctl_test::ScratchPath(L"nested_timer_trace.txt"));
    std::string escaped;
    // The path goes into a script string literal, where each backslash must be doubled: C:\a
    // becomes C:\\a.
    for (char c : log) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    // Level 3 loops while deepest is 3. Level 4 starts inside its processMsg() and raises deepest
    // to 4, so level 3 ends as soon as level 4 returns. Only the deepest level waits out its 200
    // ms, which keeps the unwinding short.
    Eval("Application.traceToFile(\"" + escaped + "\");"
         "var depth = 0, deepest = 0, stop = false;"
         // Each level pumps until a deeper one has started (or a while has
         // passed), then returns.
         "function nest() { if (stop) return; var mine = ++depth; if (depth > deepest) deepest = depth;"
         "  var until = new Date().getTime() + 200;"
         "  while (!stop && deepest <= mine && new Date().getTime() < until) processMsg();"
         "  depth--; }"
         "var nesting = Application.setInterval(nest, 1);");
    auto traced = [&] {
        return flashctl_test::ReadText(std::wstring(log.begin(), log.end())).find("stack overflow") !=
               std::string::npos;
    };
    ASSERT_TRUE(PumpUntil(traced)) << Eval("deepest;");
    // stop is set first so that a tick still to come returns at once. The 5 is no path and closes
    // the log, which can then be read and deleted.
    Eval("stop = true; Application.clearInterval(nesting); Application.traceToFile(5);");
    EXPECT_GT(Number("deepest;"), 10);
    // Every level that raised depth also lowered it again, so the refused tick did not break off
    // the calls it was nested in.
    EXPECT_EQ("0", Eval("depth;"));
    // 31 is the length of this line with its line end. Only the first line is compared, because
    // more ticks may have been refused before the timer was cleared.
    EXPECT_EQ("Runtime error: stack overflow\r\n",
              flashctl_test::ReadText(std::wstring(log.begin(), log.end())).substr(0, 31));
    DeleteFileA(log.c_str());
}

TEST_F(ApplicationFrame, TheEndOfTheInterpreterStopsItsTimersAndHandlers)
{
    Eval("Application.setInterval(tick, 10);"
         "Application.onGetMovie = function (o) { o.value = \"x.swf\"; return true; };");
    // Two ticks show that the timer is running before the interpreter goes, so the silence
    // afterwards means something.
    ASSERT_TRUE(PumpUntil([&] { return Number("ticks;") >= 2; }));
    std::string path;
    // The same call that answers here must be refused once the interpreter has ended.
    EXPECT_TRUE(CallOnGetMovie(path));
    // This command ends the interpreter while the frame lives on, so the hooks below are called
    // with no interpreter to run a handler in.
    frame_->OnFsCommand("Zelph_Quit", "");
    ASSERT_EQ(nullptr, frame_->scripts().interp());
    Pump(100);  // nothing left to call
    EXPECT_FALSE(CallOnGetMovie(path));
    FireOnMovieLoaded("nothing.swf");

    // A new interpreter starts without handlers and without the old timers.
    ASSERT_TRUE(frame_->RunInitializeScript());
    // Initialize has set ticks to 0 again and defined tick anew. 100 ms is ten periods of the old
    // timer, which would show in the count if it had survived.
    Pump(100);
    EXPECT_EQ("0", Eval("ticks;"));
    EXPECT_EQ("(undefined)", Eval("Application.onGetMovie;"));
}

TEST_F(ApplicationFrame, TheStartMovieHandlerAnswersThroughItsObject)
{
    std::string path = "unchanged";
    // With no handler set the answer is false and the caller's path is left as it was.
    EXPECT_FALSE(CallOnGetMovie(path));
    struct Case {
        const char* handler;
        bool answered;
        const char* path;
    } cases[] = {
        {"function (o) { o.value = \"C:\\\\movies\\\\start.swf\"; return true; }", true, "C:\\movies\\start.swf"},
        {"function (o) { o.value = \"later.swf\"; return 1; }", true, "later.swf"},
        {"function (o) { o.value = \"no.swf\"; return false; }", false, "unchanged"},
        {"function (o) { o.value = \"no.swf\"; }", false, "unchanged"},
        {"function (o) { o.value = 5; return true; }", false, "unchanged"},
        {"function (o) { throw \"no\"; }", false, "unchanged"},
    };
    // An answer counts when the handler returns a true value, 1 included, and o.value is text. A
    // false or missing result, a number as the value and a throw are each taken as no answer, and
    // path must then keep its old text.
    for (const Case& c : cases) {
        Eval(std::string("Application.onGetMovie = ") + c.handler + ";");
        // Put back for each case, since an answered case has overwritten it.
        path = "unchanged";
        EXPECT_EQ(c.answered, CallOnGetMovie(path)) << c.handler;
        EXPECT_EQ(c.path, path) << c.handler;
    }
    // Only functions are kept.
    EXPECT_EQ("function", Eval("Application.onGetMovie = 5; typeof Application.onGetMovie;"));
    // This handler has a slot of its own: it is still undefined after onGetMovie was set.
    EXPECT_EQ("(undefined)", Eval("Application.onGetFlashPlayer;"));
    EXPECT_EQ("function", Eval("Application.onGetFlashPlayer = function () {}; typeof Application.onGetFlashPlayer;"));
    EXPECT_EQ(0, ReentrancyCount());
}

TEST_F(ApplicationFrame, ALoadedMovieIsAnnouncedWithItsPath)
{
    std::wstring movie = flashctl_test::ScratchPath(L"application_loaded.swf");
    ASSERT_TRUE(flashctl_test::WriteBytes(movie, flashctl_test::StandardMovie()));
    Eval("var loaded = \"\"; Application.onMovieLoaded = function (p) { loaded = loaded + p + \";\"; };");
    frame_->LoadStartMovie(Narrow(movie) + ".missing");  // refused: no notice
    frame_->LoadStartMovie(Narrow(movie));
    // The handler appends to loaded, so a notice for the refused path or a second one for the good
    // path would show up here.
    EXPECT_EQ(Narrow(movie) + ";", Eval("loaded;"));
    DeleteFileW(movie.c_str());
}

TEST_F(ApplicationFrame, SendMessageSendsWithIntegerArgumentsOnly)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecorderProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvApplicationRecorder";
    RegisterClassW(&wc);
    // Made without the visible style, since it is needed only as a target for messages.
    HWND window = CreateWindowW(L"QvApplicationRecorder", L"", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, window);
    // The script takes the window handle as a plain decimal number.
    const std::string h = std::to_string(reinterpret_cast<uintptr_t>(window));
    const std::string msg = std::to_string(WM_APP + 3);

    g_recorder = {};
    // Parameters left out are sent as 0; the reset recorder holds 1 in both, so the zeros below
    // were delivered.
    EXPECT_EQ("-5", Eval("Application.sendMessage(" + h + ", " + msg + ");"));
    EXPECT_EQ(UINT(WM_APP + 3), g_recorder.msg);
    EXPECT_EQ(0u, g_recorder.wparam);
    EXPECT_EQ(0, g_recorder.lparam);
    // Text in place of the first parameter is sent as 0 and does not stop the message: the 5 after
    // it still arrives.
    EXPECT_EQ("-5", Eval("Application.sendMessage(" + h + ", " + msg + ", \"x\", 5);"));
    EXPECT_EQ(0u, g_recorder.wparam);
    EXPECT_EQ(5, g_recorder.lparam);
    // A negative parameter keeps its sign on the way to the window.
    EXPECT_EQ("-5", Eval("Application.sendMessage(" + h + ", " + msg + ", 7, -1);"));
    EXPECT_EQ(7u, g_recorder.wparam);
    EXPECT_EQ(-1, g_recorder.lparam);
    EXPECT_EQ(3, g_recorder.count);
    EXPECT_EQ("(undefined)", Eval("Application.sendMessage(" + h + ");"));
    // The message number must be an integer too. In quotes it is refused just as when it is
    // missing: the call gives undefined and the count stays at 3.
    EXPECT_EQ("(undefined)", Eval("Application.sendMessage(" + h + ", \"" + msg + "\");"));
    EXPECT_EQ(3, g_recorder.count);
    DestroyWindow(window);
}

TEST_F(ApplicationFrame, CaptureFocusAndTheAboutBox)
{
    HWND flash = frame_->GetFlashHwnd();
    // Reading the member back is not enough, so GetCapture confirms that the control's window
    // really holds the mouse.
    EXPECT_EQ("true", Eval("Application.captureMouse = true; Application.captureMouse;"));
    EXPECT_EQ(flash, GetCapture());
    EXPECT_EQ("false", Eval("Application.captureMouse = 0; Application.captureMouse;"));
    EXPECT_EQ(nullptr, GetCapture());

    // The frame takes the focus first, so the true read further down must come from the assignment
    // and not from where the focus already was.
    SetFocus(frame_->hwnd());
    EXPECT_EQ("false", Eval("Application.setFocus = false; Application.setFocus;"));
    EXPECT_EQ("true", Eval("Application.setFocus = true; Application.setFocus;"));
    EXPECT_EQ(flash, GetFocus());

    // The About box is asked for by a posted system command.
    Eval("Application.about();");
    MSG posted;
    // Taken off the queue here, before messages are pumped, so the command is checked but never
    // carried out.
    ASSERT_TRUE(PeekMessageW(&posted, frame_->hwnd(), WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
    EXPECT_EQ(WPARAM(0x800C), posted.wParam);
    EXPECT_EQ(0, posted.lParam);
}

TEST_F(ApplicationFrame, BasePathOfTheMainControl)
{
    std::string folder = Narrow(flashctl_test::ProgramFolder());
    std::string url = "file:///" + folder;
    for (char& c : url)
        if (c == '\\') c = '/';
    // Without an argument the base path becomes the program's own folder.
    Eval("Application.setBasePath();");
    EXPECT_EQ(url, Eval("Application.getBasePath();"));
    // A folder that does not exist and an argument that is not text both leave the base path as it
    // was.
    Eval("Application.setBasePath(\"C:\\\\no such folder here\"); Application.setBasePath(5);");
    EXPECT_EQ(url, Eval("Application.getBasePath();"));
    Eval("Application.setBasePath(\"movies\");");  // no movie entries: nothing
    EXPECT_EQ(url, Eval("Application.getBasePath();"));

    std::string windows(MAX_PATH, '\0');
    // The function returns the length without the closing zero, so this trims the buffer to the
    // path itself.
    windows.resize(GetWindowsDirectoryA(&windows[0], MAX_PATH));
    std::string script = "Application.setBasePath(\"" + windows + "\");";
    std::string escaped;
    // Doubles the backslashes of the whole script line at once, which works because the path is
    // the only part that has them.
    for (char c : script) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    Eval(escaped);
    std::string expected = "file:///" + windows + "/";
    for (char& c : expected)
        if (c == '\\') c = '/';
    EXPECT_EQ(expected, Eval("Application.getBasePath();"));

    // Runs while the base path is still the Windows folder, so finding the program's folder
    // afterwards shows that this call changed it.
    Eval("Application.setBasePath(\"ATTACHMENTS\");");  // no archive: the program's folder
    EXPECT_EQ(url, Eval("Application.getBasePath();"));
}

// A mask file as the player writes them: the length, then the region data.
void WriteMask(const std::string& path, HRGN region, size_t cut = 0)
{
    // The first call has no buffer and only asks for the size; the second one below fills the
    // bytes after the 4-byte length.
    DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<uint8_t> bytes(4 + size);
    std::memcpy(bytes.data(), &size, 4);
    GetRegionData(region, size, reinterpret_cast<RGNDATA*>(bytes.data() + 4));
    // Drops bytes from the end but leaves the stored length as it was, so a cut file is shorter
    // than it claims to be.
    bytes.resize(bytes.size() - cut);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST_F(ApplicationFrame, DragRegionsFromRectanglesAndMaskFiles)
{
    // Gives the bounding box as left, top, right, bottom, or "none" when the control has no
    // region. For a shape of several rectangles this is the box around them together.
    auto box = [&] {
        RECT r = {0, 0, 0, 0};
        HRGN region = frame_->GetFlashWnd().controlRegion();
        if (!region) return std::string("none");
        GetRgnBox(region, &r);
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    };
    // The arguments are left, top, width and height: 10 + 30 gives the right edge 40, and 20 + 40
    // the bottom edge 60, the .7 being dropped.
    Eval("Application.setDragRegion(10, 20, 30, 40.7);");
    EXPECT_EQ("10,20,40,60", box());
    Eval("Application.setDragRegion();");
    EXPECT_EQ("none", box());
    // Far edges stay at the end of the 32-bit range instead of wrapping round.
    Eval("Application.setDragRegion(2147483600, 0, 100, 10);");
    // 2147483600 + 100 would be 2147483700, so the right edge is held at 2147483647. The bottom
    // edge, far from the limit, is the plain sum.
    EXPECT_EQ("2147483600,0,2147483647,10", box());

    std::string work = Narrow(flashctl_test::ScratchPath(L"work\\"));
    CreateDirectoryA(work.c_str(), nullptr);
    // Mask names are looked up in the temp folder, which is a setting of the whole process, so the
    // old one is kept and put back at the end for the tests that follow.
    std::string saved = GetTempFolderPath();
    SetTempFolderPath(work);
    HRGN shape = CreateRectRgn(5, 6, 50, 60);
    HRGN second = CreateRectRgn(70, 6, 80, 90);
    // Two separate rectangles, so the file holds more than one. The box around both runs from 5,6
    // to 80,90.
    CombineRgn(shape, shape, second, RGN_OR);
    WriteMask(work + "shape.msk", shape);
    WriteMask(work + "cut.msk", shape, 10);
    DeleteObject(second);
    DeleteObject(shape);

    // The script gives the bare name, and the .msk ending is added to it.
    Eval("Application.setDragRegion(\"shape\");");
    EXPECT_EQ("5,6,80,90", box());
    // A damaged file does not leave the earlier region in place: the shape set just before is gone
    // afterwards.
    Eval("Application.setDragRegion(\"cut\");");
    EXPECT_EQ("none", box());
    // The good shape is set again first, so the "none" below is the work of the missing file.
    Eval("Application.setDragRegion(\"shape\"); Application.setDragRegion(\"missing\");");
    EXPECT_EQ("none", box());
    Eval("Application.setDragRegion(5);");
    EXPECT_EQ("none", box());

    SetTempFolderPath(saved);
    DeleteFileA((work + "shape.msk").c_str());
    DeleteFileA((work + "cut.msk").c_str());
    // The folder can be removed only when it is empty, hence after both mask files.
    RemoveDirectoryA(work.c_str());
}

// A 32 x 32 monochrome cursor file.
std::vector<uint8_t> CursorFile()
{
    std::vector<uint8_t> file;
    // Values are stored low byte first, and u32 writes its low half before its high half.
    auto u16 = [&](uint16_t v) { file.push_back(uint8_t(v)), file.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(uint16_t(v)), u16(uint16_t(v >> 16)); };
    // A 40-byte header, 8 bytes for two colours and two masks. A row of 32 one-bit pixels takes 4
    // bytes, so 32 rows make 128 bytes per mask and 304 in all.
    const uint32_t image = 40 + 8 + 128 + 128;
    u16(0), u16(2), u16(1);                              // header: a cursor, one image
    file.push_back(32), file.push_back(32), file.push_back(0), file.push_back(0);
    // The image starts at 22, after the 6-byte file header and this one 16-byte entry.
    u16(1), u16(1), u32(image), u32(22);                 // hot spot, size, offset
    // The height is given as 64 because it counts both masks, one above the other, for a cursor 32
    // rows high.
    u32(40), u32(32), u32(64), u16(1), u16(1), u32(0), u32(0), u32(0), u32(0), u32(0), u32(0);
    u32(0), u32(0xFFFFFF);                               // black, white
    // Four bytes make one row, so the pattern gives rows of ones and zeros by turns. With the AND
    // mask all zero these show as solid white and black lines.
    for (int i = 0; i < 128; ++i) file.push_back(i % 8 < 4 ? 0xFF : 0x00);  // the XOR mask
    for (int i = 0; i < 128; ++i) file.push_back(0x00);                      // the AND mask
    return file;
}

int CursorCounter()
{
    // ShowCursor returns the counter after the change, so one step up and one down leave it as it
    // was and give its value: from 0 the calls return 1 and then 0.
    ShowCursor(TRUE);
    return ShowCursor(FALSE);
}

TEST_F(ApplicationFrame, TheCursorHidesShowsAndLoadsFiles)
{
    std::wstring cursor = flashctl_test::ScratchPath(L"application.cur");
    ASSERT_TRUE(flashctl_test::WriteBytes(cursor, CursorFile()));
    std::string path = Narrow(cursor);
    std::string escaped;
    for (char c : path) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);

    // Later values are compared with this one, because the counter need not be 0 when the test
    // begins.
    const int start = CursorCounter();
    // The word is matched without regard to case, and each hide lowers the counter again, even
    // when the cursor is already hidden.
    Eval("Application.cursor = \"hide\"; Application.cursor = \"HIDE\";");
    EXPECT_EQ(start - 2, CursorCounter());
    Eval("Application.cursor = \"" + escaped + "\";");
    // Loading a cursor file also shows the cursor by one step, which undoes one of the two hides.
    EXPECT_EQ(start - 1, CursorCounter());
    HCURSOR loaded = FlashHostState().customCursor;
    EXPECT_NE(nullptr, loaded);
    Eval("Application.cursor = \"no such.cur\"; Application.cursor = 5;");  // shows, keeps the cursor
    // The two assignments together raise the counter by a single step, from start - 1 to start.
    EXPECT_EQ(start, CursorCounter());
    EXPECT_EQ(loaded, FlashHostState().customCursor);
    // Unlike a bad file name or a number, null gives up the loaded cursor.
    Eval("Application.cursor = null;");
    EXPECT_EQ(nullptr, FlashHostState().customCursor);
    DeleteFileW(cursor.c_str());
}

std::string ClassesDefault(const std::string& key)
{
    char value[520] = {};
    LONG size = sizeof value;
    // A key that is missing gives "(none)", which differs from a key whose default value is empty.
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS) return "(none)";
    return value;
}

TEST_F(ApplicationFrame, AssociateRegistersTheTypeAndClaimsOnlyAFreeExtension)
{
    // The process id gives this run names of its own, so runs side by side do not meet in the
    // shared registry.
    const std::string suffix = std::to_string(GetCurrentProcessId());
    const std::string ext = ".qvapp" + suffix, type = "QvApp.Doc" + suffix, other = "QvApp.Other" + suffix;
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);

    // Without a type name, or with a number for it, nothing is registered, and the extension stays
    // free for the steps below.
    Eval("Application.associate(\"" + ext + "\");");
    Eval("Application.associate(\"" + ext + "\", 5);");
    EXPECT_EQ("(none)", ClassesDefault(ext));

    Eval("Application.associate(\"" + ext + "\", \"" + type + "\");");
    EXPECT_EQ(type, ClassesDefault(ext));
    EXPECT_EQ(std::string(program) + ",1", ClassesDefault(type + "\\DefaultIcon"));
    // The shell puts the opened file's path in place of %1, and the quotes keep a path with spaces
    // together as one argument.
    EXPECT_EQ(std::string(program) + " \"%1\"", ClassesDefault(type + "\\shell\\open\\command"));

    // An extension that names another type keeps it.
    Eval("Application.associate(\"" + ext + "\", \"" + other + "\");");
    EXPECT_EQ(type, ClassesDefault(ext));
    // The second type is still registered in full, although the extension was not given to it.
    EXPECT_EQ(std::string(program) + ",1", ClassesDefault(other + "\\DefaultIcon"));

    // The keys would outlast the process. SHDeleteKeyA removes a key along with the subkeys below
    // it, which the two types have.
    for (const std::string& key : {ext, type, other}) SHDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
}

TEST_F(ApplicationFrame, TraceToFileAndMovieFunctions)
{
    std::string log = Narrow(flashctl_test::ScratchPath(L"application_trace.txt"));
    std::string escaped;
    for (char c : log) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    Eval("Application.traceToFile(\"" + escaped + "\"); trace(\"logged\");");
    EXPECT_TRUE(IsTraceOpen());
    // An argument that is not text closes the log, so the file is complete when it is read below.
    Eval("Application.traceToFile(5);");
    EXPECT_FALSE(IsTraceOpen());
    EXPECT_EQ("logged\r\n", flashctl_test::ReadText(std::wstring(log.begin(), log.end())));
    DeleteFileA(log.c_str());

    // The name becomes a global whose typeof is "object". The 5 and the empty text beside it cause
    // no error, and a call with no name at all gives undefined.
    EXPECT_EQ("object|undefined", Eval("Application.registerASMethods(\"movieFn\", 5, \"\");"
                                       "typeof movieFn + \"|\" + typeof Application.registerASMethods(7);"));
}

}  // namespace
