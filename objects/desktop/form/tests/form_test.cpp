// Form under Wine with a main frame and the stand-in control in this
// process: scripts run through the main frame's Zelph_Eval, the test pumps
// messages while forms play their movies, and every wait polls with a
// generous time-out.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "flashctl_test_support.h"
#include "main_frame.h"
#include "main_frame_fixture.h"
#include "objects/desktop/form/form_dialog.h"
#include "player/work_folder.h"
#include "player_state.h"
#include "swf_writer.h"

namespace {

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// A script string literal for a path (backslashes doubled).
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        // Quotes are escaped as well, so the literal can't end early; a path C:\a is written as
        // "C:\\a" in the script.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

struct MovieAction {
    std::string url, target;
};

// A movie of the given stage and background; frame k runs actions[k].
std::vector<uint8_t> Movie(int width, int height, uint32_t background,
                           const std::vector<std::vector<MovieAction>>& frames = {{}})
{
    // The default for frames is one frame without actions. Each inner list becomes get_url calls
    // placed before that frame's show_frame, so they run when the frame is reached.
    swf::WriterOptions options;
    options.width_px = width;
    options.height_px = height;
    // The rate is 8.8 fixed point, so 30 << 8 means thirty frames a second.
    options.frame_rate = 30 << 8;
    swf::Writer w(options);
    w.set_background(background);
    for (const auto& actions : frames) {
        for (const MovieAction& a : actions) w.get_url(a.url, a.target);
        w.show_frame();
    }
    return w.finish();
}

// Gives each test a main frame whose script engine has the global exits and the function noteExit.
// noteExit appends the text and this to exits, as in [bye|[object Form]], so a test can see how
// often onExit ran, in which order, and on which object.
class FormFrame : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::SetUp());
        resources_.AddScript("Initialize", "var exits = \"\";"
                                           "function noteExit(text) { exits += \"[\" + text + \"|\" + this + \"]\"; }");
        ASSERT_NO_FATAL_FAILURE(MakeInitializedFrame(nullptr, 20, 20, 300, 200));
    }
    void TearDown() override
    {
        // Drops the global references to the forms while the engine still exists. frame_ is tested
        // because SetUp may have failed before making it.
        if (frame_) Eval("f = null; g = null;");
        MainFrameFixture::TearDown();
        for (const std::string& file : work_files_) DeleteFileA(file.c_str());
    }
    HWND Handle(const std::string& expression)
    {
        // The script prints the handle in decimal; text that isn't a number, such as (null), gives
        // 0 and so a null handle that IsWindow rejects.
        return reinterpret_cast<HWND>(uintptr_t(std::atoll(Eval(expression).c_str())));
    }
    // Writes a movie as a scratch file; its path.
    std::string WriteMovie(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::wstring path = ScratchFile(std::wstring(name.begin(), name.end()));
        EXPECT_TRUE(flashctl_test::WriteBytes(path, bytes));
        return Narrow(path);
    }
    static SIZE ClientSize(HWND window)
    {
        RECT r = {0, 0, 0, 0};
        GetClientRect(window, &r);
        return SIZE{r.right, r.bottom};
    }

    std::vector<std::string> work_files_;  // deleted after the test
};

TEST(FormPropertyBag, AnswersTheMovieAndItsFlashVarsOnly)
{
    auto* bag = new CFormPropertyBag(L"a=1&b=2", L"C:\\movies\\m.swf");
    struct Case {
        const wchar_t* name;
        HRESULT answer;
        const wchar_t* text;
    } cases[] = {
        {L"Movie", S_OK, L"C:\\movies\\m.swf"}, {L"src", S_OK, L"C:\\movies\\m.swf"},
        {L"FLASHVARS", S_OK, L"a=1&b=2"},         {L"Quality", E_INVALIDARG, nullptr},
        {L"", E_INVALIDARG, nullptr},
    };
    for (const Case& c : cases) {
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ(c.answer, bag->Read(c.name, &value, nullptr)) << Narrow(c.name);
        if (c.text) {
            ASSERT_EQ(VT_BSTR, value.vt);
            EXPECT_EQ(std::wstring(c.text), std::wstring(value.bstrVal, SysStringLen(value.bstrVal)));
        }
        VariantClear(&value);
    }
    VARIANT anything;
    VariantInit(&anything);
    EXPECT_EQ(S_OK, bag->Write(L"Movie", &anything));  // accepted and ignored
    VARIANT again;
    VariantInit(&again);
    bag->Read(L"movie", &again, nullptr);
    EXPECT_EQ(std::wstring(L"C:\\movies\\m.swf"), std::wstring(again.bstrVal, SysStringLen(again.bstrVal)));
    VariantClear(&again);
    IPropertyBag* asked = nullptr;
    EXPECT_EQ(S_OK, bag->QueryInterface(IID_IPropertyBag, reinterpret_cast<void**>(&asked)));
    // QueryInterface added a second reference, so this Release leaves one, the one from new, and
    // the next deletes the bag.
    EXPECT_EQ(1u, asked->Release());
    EXPECT_EQ(0u, bag->Release());
}

TEST_F(FormFrame, MembersBeforeShowing)
{
    EXPECT_EQ("[object Form]", Eval("var f = new Form(); f.toString();"));
    // t() makes undefined and null visible, since they could otherwise be lost in the joined text.
    // An unset Form has two false flags, a null window and undefined for the rest.
    EXPECT_EQ("(undefined)|false|false|(undefined)|(undefined)|(undefined)|(null)|(undefined)",
              Eval("function t(v) { return v === undefined ? \"(undefined)\" : v === null ? \"(null)\" : \"\" + v; }"
                   "t(f.movie) + \"|\" + f.showCaption + \"|\" + f.canDrag + \"|\" + t(f.clipRegion) + \"|\" +"
                   "t(f.initVars) + \"|\" + t(f.caption) + \"|\" + t(f.window) + \"|\" + t(f.onExit);"));
    // The flags turn 1 and "yes" into true. The assignment to window raises no error, and the next
    // check shows that it had no effect.
    EXPECT_EQ("a.swf|true|true|m|x=1|Title",
              Eval("f.movie = \"a.swf\"; f.showCaption = 1; f.canDrag = \"yes\"; f.clipRegion = \"m\";"
                   "f.initVars = \"x=1\"; f.caption = \"Title\"; f.window = 5;"
                   "f.movie + \"|\" + f.showCaption + \"|\" + f.canDrag + \"|\" + f.clipRegion + \"|\" +"
                   "f.initVars + \"|\" + f.caption;"));
    EXPECT_EQ("(null)", Eval("f.window;"));
    EXPECT_EQ("true", Eval("f.onExit = noteExit; f.onExit == noteExit;"));
    EXPECT_EQ("(undefined)", Eval("f.onExit = 3; f.onExit;"));  // not a function: cleared

    // Without a dialog the control's methods do nothing.
    EXPECT_EQ("", Eval("f.getVariable(\"x\");"));
    EXPECT_EQ("(undefined)", Eval("f.setVariable(\"x\", \"1\"); f.close(\"r\"); f.createControl(\"x\");"));
    EXPECT_EQ("", Eval("exits;"));
}

TEST_F(FormFrame, MissingOrEmptyMoviesOpenNothing)
{
    // The file exists but its stage is 0 x 0, which Prepare refuses.
    const std::string no_frames = WriteMovie("empty_stage.swf", Movie(0, 0, 0xFFFFFF));
    EXPECT_EQ("(null)", Eval("var f = new Form(); f.show(false);"));  // no movie at all
    EXPECT_EQ("(null)", Eval("f.movie = \"C:\\\\no\\\\such\\\\movie.swf\"; f.show(false);"));
    // Without an argument show is modal, so this also checks that a refused movie returns at once
    // instead of waiting in a message loop.
    EXPECT_EQ("(null)", Eval("f.show();"));
    EXPECT_EQ("(null)", Eval("f.movie = " + Quoted(no_frames) + "; f.show(false);"));
    EXPECT_EQ("(null)", Eval("f.window;"));
}

TEST_F(FormFrame, ModelessFormPlaysItsMovieAndClosesWithAText)
{
    const std::string movie = WriteMovie("modeless.swf", Movie(200, 150, 0x30A050));
    EXPECT_EQ("", Eval("var f = new Form(); f.movie = " + Quoted(movie) +
                       "; f.caption = \"Modeless form\"; f.initVars = \"greeting=hello&n=2\";"
                       "f.onExit = noteExit; f.show(false);"));
    // The script went on while the form is open: a second show answers null.
    EXPECT_EQ("(null)", Eval("f.show(false);"));
    HWND window = Handle("f.window.handle;");
    ASSERT_TRUE(IsWindow(window));
    EXPECT_TRUE(IsWindowVisible(window));
    // For a popup window the parent given at creation becomes its owner, which keeps the form
    // above the main window.
    EXPECT_EQ(GetMainHwnd(), GetWindow(window, GW_OWNER));

    // No caption by default; the client area is the stage; the text is the caption.
    EXPECT_EQ(0, GetWindowLongW(window, GWL_STYLE) & WS_CAPTION);
    SIZE client = ClientSize(window);
    EXPECT_EQ(200, client.cx);
    EXPECT_EQ(150, client.cy);
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ("Modeless form", title);

    // The FlashVars reached the movie; variables and targets go to its control.
    EXPECT_EQ("hello", Eval("f.getVariable(\"greeting\");"));
    EXPECT_EQ("42", Eval("f.setVariable(\"answer\", 42); f.getVariable(\"answer\");"));
    EXPECT_EQ("", Eval("f.getVariable(\"unknown\");"));

    // The movie paints the client area.
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    // The movie paints while messages are pumped, so the screen is polled. The pixel is 4 in from
    // the corner, and the background 0x30A050 splits into red 0x30, green 0xA0 and blue 0x50.
    EXPECT_TRUE(PumpUntil([&] {
        HDC screen = GetDC(nullptr);
        COLORREF c = GetPixel(screen, origin.x + 4, origin.y + 4);
        ReleaseDC(nullptr, screen);
        return c == RGB(0x30, 0xA0, 0x50);
    }));

    EXPECT_EQ("(undefined)", Eval("f.close(\"bye\");"));
    EXPECT_EQ("[bye|[object Form]]", Eval("exits;"));
    EXPECT_EQ("(null)", Eval("f.window;"));
    // The Window value is null at once, but the window itself may take some messages to go.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    EXPECT_EQ("[bye|[object Form]]", Eval("f.close(\"again\"); exits;"));  // nothing shown: nothing called

    // It can be shown again; a second Form shown over it belongs to it.
    EXPECT_EQ("", Eval("f.show(false);"));
    HWND again = Handle("f.window.handle;");
    EXPECT_TRUE(IsWindow(again));
    EXPECT_EQ("", Eval("var g = new Form(); g.movie = f.movie; g.show(false, f);"));
    HWND over = Handle("g.window.handle;");
    EXPECT_EQ(again, GetWindow(over, GW_OWNER));
    // g goes first, as it is owned by f's window and Windows destroys owned windows along with
    // their owner. onExit is cleared so that this close adds nothing to exits.
    Eval("g.close(); f.onExit = null; f.close();");
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(again) && !IsWindow(over); }));
}

// The Form is held just by a local variable that ends with open(), while its dialog stays up. If a
// collection freed it, onExit would run on a dead object.
TEST_F(FormFrame, AFormShownFromALocalOutlivesItThroughACollection)
{
    const std::string movie = WriteMovie("local.swf", Movie(120, 90, 0x5050A0));
    // onExit makes thirty rounds of garbage to provoke collections, then notes whether the window
    // still exists and what this is.
    HWND window = Handle("var shown = 0; function open() { var f = new Form(); f.movie = " + Quoted(movie) + ";"
                         "f.onExit = function(text) {"
                         "  for (var i = 0; i < 30; i++) { var junk = [i, {n: i}, 'x' + i]; }"
                         "  exits += (Window(shown) == null ? 'gone' : 'open') + '|' + this + ';';"
                         "};"
                         "f.show(false); shown = f.window.handle; return shown; }"
                         "open();");
    ASSERT_TRUE(IsWindow(window));
    ScriptVM* vm = frame_->scripts().interp()->vm;
    vm->collect_at_every_check = true;  // the Form's only variable is gone: onExit collects
    // Sent, not posted, so onExit has finished before the flag is cleared again.
    SendMessageW(window, WM_CLOSE, 0, 0);
    vm->collect_at_every_check = false;
    // The word open shows that onExit runs before the window is destroyed; a valid this shows that
    // the Form survived.
    EXPECT_EQ("open|[object Form];", Eval("exits;"));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
}

TEST_F(FormFrame, TheInterpretersEndClosesAnOpenFormAfterItsCollection)
{
    const std::string movie = WriteMovie("left_open.swf", Movie(100, 80, 0xA05050));
    HWND window = Handle("var f = new Form(); f.movie = " + Quoted(movie) +
                         "; f.onExit = noteExit; f.show(false); f.window.handle;");
    ASSERT_TRUE(IsWindow(window));
    frame_->OnFsCommand("Zelph_Quit", "");
    // The finaliser only let the dialog go: no window was destroyed, and no
    // onExit ran, while the interpreter was being torn down.
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    // typeof guards against exits being unknown after the quit, which would otherwise make the
    // script fail.
    EXPECT_EQ("", Eval("typeof exits == 'undefined' ? '' : exits;"));
}

TEST_F(FormFrame, ModalFormAnswersTheTextItsMovieReturns)
{
    // The first frame does nothing and the second sends the ending command, whose target text
    // becomes the argument and then the return value of show.
    const std::string movie =
        WriteMovie("modal.swf", Movie(160, 120, 0x203040, {{}, {{"FSCommand:Zelph_Ret", "the answer"}}}));
    // The modal show runs its own message loop until the movie ends it;
    // onExit runs first, with the same text.
    EXPECT_EQ("the answer", Eval("var f = new Form(); f.movie = " + Quoted(movie) +
                                 "; f.onExit = noteExit; var answer = f.show(); answer;"));
    EXPECT_EQ("[the answer|[object Form]]", Eval("exits;"));
    EXPECT_EQ("(null)", Eval("f.window;"));
    EXPECT_TRUE(IsWindowEnabled(frame_->hwnd()));

    // A modal form closed by the script that runs while it is open (a timer):
    // its Window value has the real handle meanwhile.
    Eval("exits = \"\"; var seen = 0;"
         "function closer() { if (f.window) seen = f.window.handle; f.close(\"from timer\"); Application.clearInterval(t); }"
         "f.movie = " + Quoted(WriteMovie("modal_still.swf", Movie(160, 120, 0x203040))) + ";");
    // Eval doesn't return until the modal loop ends, and it is that loop which lets the 50 ms
    // timer fire. closer clears the interval itself, so it runs once.
    EXPECT_EQ("from timer", Eval("var t = Application.setInterval(closer, 50); f.show(true);"));
    EXPECT_NE("0", Eval("seen;"));
    EXPECT_EQ("[from timer|[object Form]]", Eval("exits;"));
}

TEST_F(FormFrame, TheMoviesCallsReachTheMainFrame)
{
    // The frames run in order: a command that evaluates script, a call that stores its reply in
    // the movie's variable reply, and a last command that sets frames to 3 as the signal that the
    // other two are done.
    const std::string movie = WriteMovie(
        "calls.swf",
        Movie(160, 120, 0x604020,
              {{{"FSCommand:Zelph_Eval", "fromForm = 7;"}},
               {{"FlashCall:<invoke name=\"hostFunction\" returntype=\"xml\"><arguments><string>hi</string>"
                 "</arguments></invoke>",
                 "reply"}},
               {{"FSCommand:Zelph_Eval", "frames = 3;"}}}));
    Eval("var fromForm = 0, frames = 0; function hostFunction(s) { return s + \"!\"; }"
         "var f = new Form(); f.movie = " + Quoted(movie) + "; f.show(false);");
    EXPECT_TRUE(PumpUntil([&] { return Eval("frames;") == "3"; }));
    EXPECT_EQ("7", Eval("fromForm;"));
    // The string argument hi went to hostFunction, which added the exclamation mark; the result
    // came back in the call's XML form and is read out of the movie.
    EXPECT_EQ("<string>hi!</string>", Eval("f.getVariable(\"reply\");"));
    Eval("f.close();");
}

TEST_F(FormFrame, EscapeEndsTheFormThroughOnExit)
{
    const std::string movie = WriteMovie("escape.swf", Movie(160, 120, 0x804020));
    Eval("var f = new Form(); f.movie = " + Quoted(movie) + "; f.onExit = noteExit; f.show(false);");
    HWND window = Handle("f.window.handle;");
    ASSERT_TRUE(IsWindow(window));
    // 1000 is the id the dialog gives its control window. The key must be posted to it, because a
    // sent message would skip the loop's pre-translation.
    HWND flash = GetDlgItem(window, 1000);
    ASSERT_TRUE(flash != nullptr);
    // Escape goes through the dialog's pre-translation like a typed key.
    PostMessageW(flash, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    // The text before the bar is empty, since no command or close supplied one.
    EXPECT_EQ("[|[object Form]]", Eval("exits;"));
    EXPECT_EQ("(null)", Eval("f.window;"));
}

TEST_F(FormFrame, CaptionMaskAndDrag)
{
    const std::string movie = WriteMovie("shaped.swf", Movie(200, 160, 0x4060A0));
    // A mask in the work folder: two rectangles in client coordinates.
    const std::string work = GetTempFolderPath();
    CreateDirectoryA(work.c_str(), nullptr);
    std::vector<uint8_t> mask;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) mask.push_back(uint8_t(v >> (8 * i)));
    };
    // The leading size is 32 for the header plus 16 for each rectangle, 64 in all.
    u32(32 + 2 * 16);
    for (uint32_t v : {32u, 1u, 2u, 32u, 10u, 10u, 120u, 90u}) u32(v);  // header: bound 10,10 .. 120,90
    // Left, top, right, bottom: the first rectangle spans 10..120 by 10..50, the second 10..60 by
    // 50..90. Together they form an L, which no single rectangle can describe, hence COMPLEXREGION
    // below.
    for (uint32_t v : {10u, 10u, 120u, 50u, 10u, 50u, 60u, 90u}) u32(v);
    const std::string mask_path = work + "formmask.msk";
    ASSERT_TRUE(swf::write_file(mask_path, mask));
    work_files_.push_back(mask_path);

    Eval("var f = new Form(); f.movie = " + Quoted(movie) +
         "; f.showCaption = true; f.caption = \"Shaped form\"; f.clipRegion = \"formmask\";"
         "f.canDrag = true; f.show(false);");
    HWND window = Handle("f.window.handle;");
    ASSERT_TRUE(IsWindow(window));
    EXPECT_NE(0, GetWindowLongW(window, GWL_STYLE) & WS_CAPTION);
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ("Shaped form", title);
    SIZE client = ClientSize(window);
    EXPECT_EQ(200, client.cx);
    EXPECT_EQ(160, client.cy);

    // The region lands on the client area: shifted by the frame's edges.
    RECT outer;
    GetWindowRect(window, &outer);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    const int dx = origin.x - outer.left, dy = origin.y - outer.top;
    // GetWindowRgn copies into a region that must already exist, so an empty one is made first.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(COMPLEXREGION, GetWindowRgn(window, region));
    RECT box;
    GetRgnBox(region, &box);
    EXPECT_EQ(10 + dx, box.left);
    EXPECT_EQ(10 + dy, box.top);
    EXPECT_EQ(120 + dx, box.right);
    EXPECT_EQ(90 + dy, box.bottom);
    // (100, 20) lies in the upper rectangle; (100, 70) is inside the bounding box but to the right
    // of the lower rectangle, which ends at 60.
    EXPECT_TRUE(PtInRegion(region, 100 + dx, 20 + dy));
    EXPECT_FALSE(PtInRegion(region, 100 + dx, 70 + dy));
    DeleteObject(region);

    // Dragging: a press on the movie, then moves with the button held move
    // the dialog by the cursor's travel.
    HWND flash = GetDlgItem(window, 1000);
    ASSERT_TRUE(flash != nullptr);
    POINT press = {origin.x + 30, origin.y + 20};
    // The drag reads the real cursor with GetCursorPos and ignores the message coordinates, so the
    // cursor must truly be there; setting it is repeated until the position is reported back.
    ASSERT_TRUE(PumpUntil([&] {
        SetCursorPos(press.x, press.y);
        POINT at;
        return GetCursorPos(&at) && at.x == press.x && at.y == press.y;
    }));
    SendMessageW(flash, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 20));
    ASSERT_TRUE(PumpUntil([&] {
        SetCursorPos(press.x + 40, press.y + 25);
        POINT at;
        return GetCursorPos(&at) && at.x == press.x + 40 && at.y == press.y + 25;
    }));
    // 70 and 45 are the press point 30, 20 plus the travel 40, 25. The window hasn't moved yet
    // when this is sent, so they match the cursor.
    SendMessageW(flash, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(70, 45));
    RECT moved;
    GetWindowRect(window, &moved);
    EXPECT_EQ(outer.left + 40, moved.left);
    EXPECT_EQ(outer.top + 25, moved.top);
    EXPECT_EQ(outer.right - outer.left, moved.right - moved.left);
    EXPECT_EQ(flash, GetCapture());
    SendMessageW(flash, WM_MOUSEMOVE, 0, MAKELPARAM(70, 45));  // the button is up: the drag ends
    EXPECT_NE(flash, GetCapture());

    Eval("f.close();");
}

// Watches the messages of a window from outside everything that already
// subclassed it.
struct MessageWatch {
    static WNDPROC previous;
    static std::vector<std::pair<UINT, WPARAM>> seen;
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam)
    {
        seen.emplace_back(msg, wparam);
        return CallWindowProcW(previous, window, msg, wparam, lparam);
    }
    static bool Saw(UINT msg, WPARAM wparam)
    {
        for (const auto& m : seen)
            if (m.first == msg && m.second == wparam) return true;
        return false;
    }
};
WNDPROC MessageWatch::previous = nullptr;
std::vector<std::pair<UINT, WPARAM>> MessageWatch::seen;

TEST_F(FormFrame, TheAppsKeyAsksTheMovieWindowForItsMenu)
{
    const std::string movie = WriteMovie("apps.swf", Movie(160, 120, 0x206080));
    Eval("var f = new Form(); f.movie = " + Quoted(movie) + "; f.show(false);");
    HWND flash = GetDlgItem(Handle("f.window.handle;"), 1000);
    ASSERT_TRUE(flash != nullptr);
    MessageWatch::seen.clear();
    MessageWatch::previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(flash, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MessageWatch::Proc)));
    // A sent message reaches the window procedure at once, and OnMessage sends WM_CONTEXTMENU from
    // inside it, so the check needs no polling.
    SendMessageW(flash, WM_KEYDOWN, VK_APPS, 0x015D0001);
    EXPECT_TRUE(MessageWatch::Saw(WM_CONTEXTMENU, WPARAM(flash)));
    // The earlier procedure is put back before the form closes, so the window is destroyed through
    // its usual chain.
    SetWindowLongPtrW(flash, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MessageWatch::previous));
    Eval("f.close();");
}

typedef HRESULT(STDAPICALLTYPE* RegisterProc)();

TEST_F(FormFrame, ControlsAreCreatedInsideTheFormsMovieWindow)
{
    HMODULE module = LoadLibraryW(flashctl_test::OcxPath().c_str());
    ASSERT_NE(nullptr, module);
    auto call = [&](const char* name) {
        auto proc = reinterpret_cast<RegisterProc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
        return proc ? proc() : E_FAIL;
    };
    // The control is asked for by its registered name further down, so its module has to be
    // entered in the registry first.
    ASSERT_EQ(S_OK, call("DllRegisterServer"));
    const std::string movie = WriteMovie("host.swf", Movie(200, 150, 0x406080));
    Eval("var f = new Form(); f.movie = " + Quoted(movie) + "; f.show(false);");
    HWND flash = GetDlgItem(Handle("f.window.handle;"), 1000);
    // An eighth argument of the script's own is replaced by the Form's window.
    const std::string answer =
        Eval("var c = f.createControl(\"ShockwaveFlash.ShockwaveFlash\", 10, 10, 110, 60, null, null, 12345);"
             "c + \" \" + c.window.width + \"x\" + c.window.height + \" \" + c.window.handle;");
    // The arguments 10, 10, 110, 60 are edges, so the control is 110 - 10 = 100 wide and 60 - 10 =
    // 50 high.
    ASSERT_EQ(0u, answer.find("[object ActiveXControl] 100x50 ")) << answer;
    HWND control = reinterpret_cast<HWND>(uintptr_t(std::atoll(answer.substr(answer.rfind(' ') + 1).c_str())));
    // The parent is the movie window, neither the dialog nor the 12345 of the script.
    EXPECT_EQ(flash, GetParent(control));
    Eval("c.destroy(); f.close();");
    EXPECT_EQ("(undefined)", Eval("f.createControl(\"ShockwaveFlash.ShockwaveFlash\");"));  // no Form window
    call("DllUnregisterServer");
    FreeLibrary(module);
}

}  // namespace
