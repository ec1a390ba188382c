// The Window object on real windows under Wine: wrapping and subclassing,
// the members, the events a window's messages become, and hover tracking.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/vm/gc.h"
#include "engine/vm/script_interp.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/window/window_object.h"
#include "player/classes/class_registration.h"

namespace {

// A procedure of the test's own, so the tests can tell by its address when the subclass has been
// taken off the window again.
LRESULT CALLBACK TestWindowProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, msg, wparam, lparam);
}

const char* TestClass()
{
    // A window class can be registered once per process, while the fixture asks for it in every
    // test. After a failure the flag stays false and the next call tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = TestWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // Win32 takes a system colour as a class brush when it is given as the colour's index plus
        // one.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "QvWindowObjectTest";
        registered = RegisterClassA(&wc) != 0;
    }
    return "QvWindowObjectTest";
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Pumps messages until done() or the time-out; answers done().
template <class Done>
bool PumpUntil(Done&& done, DWORD timeout_ms = 5000)
{
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps. done() may be called once
    // more after it was true, so it must bear being repeated.
    while (!done() && GetTickCount() - start < timeout_ms) {
        // Waits at most 50 ms, so a condition that changes without any message is still noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    return done();
}

// Moves the X pointer with xdotool (a Unix program Wine starts directly).
bool XPointerTo(int x, int y)
{
    std::string command = "/usr/bin/xdotool mousemove " + std::to_string(x) + " " + std::to_string(y);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcess takes a writable command line, hence the address of the string's own buffer.
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // True means that the program ended within ten seconds; its exit code is not looked at.
    bool ended = WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended;
}

// Gives each test a real window, an interpreter with the player's classes and the script global w
// wrapping that window. Whatever scripts and handlers trace gathers in trace_, which the tests
// compare as text.
class WindowObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Position 50,60 and size 300 by 200 are the numbers the tests count from.
        window_ = CreateWindowExA(0, TestClass(), "Window object test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 300,
                                  200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(window_);
        Pump();
        interp_ = interp_create(nullptr, &registrars_);
        ASSERT_TRUE(interp_);
        // The sink adds a line break after each trace, so the expected texts end every entry with
        // one.
        vm_set_trace_sink(interp_->vm, [](void* user, const char* text) {
            *static_cast<std::string*>(user) += std::string(text) + "\n";
        }, &trace_);
        Window_Wrap(interp_->vm, &vm_global(interp_->vm, "w"), window_);
    }
    void TearDown() override
    {
        // The interpreter goes first, while the window may still exist, so that its subclass can
        // be taken off. Some tests destroy the window themselves, hence the check that follows.
        interp_destroy(interp_);
        if (IsWindow(window_)) DestroyWindow(window_);
        Pump();
    }
    // Runs the source; the trace it wrote (or the error text).
    std::string Run(const std::string& source)
    {
        // Each run starts with an empty trace. Events a test wants to see must be read before the
        // next Run, and tests that send messages clear the trace themselves beforehand.
        trace_.clear();
        if (!interp_eval_source(interp_, source.c_str()))
            return trace_ + "error: " + interp_->vm->message;
        return trace_;
    }
    WNDPROC CurrentProc() const { return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window_, GWLP_WNDPROC)); }
    void Collect() { heap_collect(interp_->vm, nullptr, interp_->vm->sp); }
    // The records of a handle in the window table, retired ones included.
    static int RecordsOf(HWND window)
    {
        int count = 0;
        // Counts by handle over the whole table, so it also finds a record whose window is already
        // destroyed but which a value still refers to.
        window_table().ForEach([&](WindowTableEntry& entry) {
            if (entry.record->window == reinterpret_cast<uintptr_t>(window)) count++;
        });
        return count;
    }
    std::string Handle() const { return std::to_string(reinterpret_cast<uintptr_t>(window_)); }

    ClassRegistrarList registrars_ = player_class_registrars();
    ScriptInterp* interp_ = nullptr;
    HWND window_ = nullptr;
    std::string trace_;
};

// Goes through the members that read and change a window, including values they ignore and windows
// that do not exist.
TEST_F(WindowObject, PropertiesReadAndMoveTheWindow)
{
    EXPECT_EQ(Run("trace(w); trace(w.caption); trace(w.className); trace(w.visible); trace(w.enable);"
                  "trace(w.windowState); trace(w.left + ',' + w.top + ',' + w.width + ',' + w.height);"
                  "trace(w.handle == " + std::to_string(uintptr_t(window_)) + ");"),
              "[object Window]\nWindow object test\nQvWindowObjectTest\ntrue\ntrue\nnormal\n50,60,300,200\ntrue\n");
    // An edge write keeps the opposite edge; width keeps the left edge.
    EXPECT_EQ(Run("w.left = 100; trace(w.left + ',' + w.width); w.width = 150; trace(w.left + ',' + w.width);"
                  "w.top = 'x'; trace(w.top); w.caption = 42; trace(w.caption);"),
              "100,250\n100,150\n60\n42\n");
    // move takes four edges, not a size: 10 to 410 and 20 to 320 make 400 by 300.
    EXPECT_EQ(Run("w.move(10, 20, 410, 320); var r = w.clientRect; trace(r.left + ',' + r.top + ',' + (r.width > 0));"
                  "trace(w.left + ',' + w.top + ',' + w.width + ',' + w.height);"),
              "0,0,true\n10,20,400,300\n");
    // windowState takes a number or a name in any letter case, and reads back as a lower-case
    // name.
    EXPECT_EQ(Run("w.windowState = 0; trace(w.windowState); w.windowState = 'MaXiMiZeD'; trace(w.windowState);"
                  "w.windowState = 'normal'; trace(w.windowState); w.enable = 0; trace(w.enable); w.enable = true;"),
              "normal\nmaximized\nnormal\nfalse\n");
    // The first argument holds the bits to remove, the second the bits to add: 0x200 adds the
    // client edge, 0x10000 takes the maximize box away.
    EXPECT_EQ(Run("w.modifyStyleEx(0, 0x200); w.modifyStyle(0x10000, 0);"), "");
    EXPECT_TRUE(GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_FALSE(GetWindowLongA(window_, GWL_STYLE) & WS_MAXIMIZEBOX);
    // Values for missing windows answer nothing.
    EXPECT_EQ(Run("var none = Window.find(null, 'no window has this title'); trace(none.handle); trace(none.caption);"
                  "trace(none); trace(Window(0)); trace(new Window('x'));"),
              "Warning: using undefined property \"handle\"\nundefined\n"
              "Warning: using undefined property \"caption\"\nundefined\n[object Window]\nnull\nnull\n");
    // The caption was changed to 42 above, so it is set back before the search. The search by name
    // ignores letter case.
    EXPECT_EQ(Run("w.caption = 'Window object test'; var found = Window.getWindowsByName('WINDOW OBJECT TEST'); trace(found.length);"
                  "trace(found[0].handle == w.handle); trace(Window.find('QvWindowObjectTest').caption);"),
              "1\ntrue\nWindow object test\n");
    EXPECT_EQ(Run("trace($AW_SLIDE); trace($AW_BLEND); trace($AW_VER_NEGATIVE);"), "262144\n524288\n8\n");
}

TEST_F(WindowObject, ValuesOfOneWindowShareOneSubclass)
{
    WNDPROC subclassed = CurrentProc();
    EXPECT_EQ(subclassed, Window_SubclassProc);
    // The handler is set through w2 and found through w, because both values refer to the same
    // record. The 5 is no function, so onMove still reads null.
    EXPECT_EQ(Run("var w2 = new Window(w.handle); w2.onClose = function() { trace('closed ' + this.caption); };"
                  "w2.onMove = 5; trace(typeof w.onClose); trace(w.onMove);"),
              "function\nnull\n");
    // A second value for the same handle must not subclass the window again, or the procedure to
    // put back would be the subclass itself.
    EXPECT_EQ(CurrentProc(), subclassed);
    EXPECT_TRUE(Window_IsWrapOf(interp_->vm, vm_global(interp_->vm, "w"), window_));

    // The previous procedure comes back when the interpreter lets its values go.
    interp_destroy(interp_);
    // TearDown destroys an interpreter, so a fresh one takes the place of the one just gone.
    interp_ = interp_create(nullptr, &registrars_);
    EXPECT_EQ(CurrentProc(), TestWindowProc);
}

// onQueryClose can refuse the close. On false the window stays and onClose is not called; on true
// onClose follows and the window is destroyed before SendMessage returns.
TEST_F(WindowObject, QueryCloseDecidesAndCloseFollows)
{
    EXPECT_EQ(Run("var allow = false; w.onQueryClose = function() { trace('query'); return allow; };"
                  "w.onClose = function() { trace('close'); };"),
              "");
    trace_.clear();
    SendMessageA(window_, WM_CLOSE, 0, 0);
    EXPECT_EQ(trace_, "query\n");
    EXPECT_TRUE(IsWindow(window_));
    Run("allow = true;");
    SendMessageA(window_, WM_CLOSE, 0, 0);
    EXPECT_EQ(trace_, "query\nclose\n");
    EXPECT_FALSE(IsWindow(window_));
    // The destroyed window's values answer nothing.
    EXPECT_EQ(Run("trace(w.caption); w.show(); trace(w);"),
              "Warning: using undefined property \"caption\"\nundefined\n[object Window]\n");
}

// For the main window a close becomes a request posted to the frame instead of destroying the
// window at once. The test takes that request off the queue itself, playing a frame that has not
// acted on it yet.
TEST_F(WindowObject, TheMainWindowClosesThroughItsCloseRequest)
{
    SetMainHwnd(window_);
    Run("w.onClose = function() { trace('close'); }; w.onMove = function() { trace('move'); };");
    trace_.clear();
    SendMessageA(window_, WM_CLOSE, 0, 0);
    EXPECT_EQ(trace_, "close\n");
    EXPECT_TRUE(IsWindow(window_));
    MSG request;
    EXPECT_TRUE(PeekMessageA(&request, window_, 0x8064, 0x8064, PM_REMOVE));
    // The frame may put the close off: until then the record keeps working,
    // and the close asked for again goes straight on.
    EXPECT_EQ(CurrentProc(), Window_SubclassProc);
    trace_.clear();
    SetWindowPos(window_, nullptr, 70, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(trace_, "move\n");
    trace_.clear();
    // The second close calls no handler again and destroys the window directly.
    SendMessageA(window_, WM_CLOSE, 0, 0);
    EXPECT_EQ(trace_, "");
    EXPECT_FALSE(IsWindow(window_));
    // The main window handle outlives this test, so it is reset for the ones after it.
    SetMainHwnd(nullptr);
}

// Follows one record through its life: dropped with its last value, held by a handler without any
// script variable, and kept after the window's end by a value that still refers to it.
TEST_F(WindowObject, RecordsGoWithTheirValuesOrWithTheirWindow)
{
    // Without handlers a record lives as long as a Window value refers to it.
    EXPECT_EQ(RecordsOf(window_), 1);
    Run("w = null;");
    Collect();
    // Dropping the last value frees the record and also puts the window's own procedure back,
    // while the window lives on.
    EXPECT_EQ(RecordsOf(window_), 0);
    EXPECT_EQ(CurrentProc(), TestWindowProc);

    // A handler holds the record and its value until the window is destroyed.
    Run("var v = new Window(" + Handle() + "); v.onMove = function() { trace('moved ' + this.handle); }; v = null;");
    Collect();
    EXPECT_EQ(RecordsOf(window_), 1);
    trace_.clear();
    SetWindowPos(window_, nullptr, 70, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // No variable names the value any more, yet the handler still runs with a usable this.
    EXPECT_EQ(trace_, "moved " + Handle() + "\n");
    Run("var kept = new Window(" + Handle() + ");");
    // The window's end lets go of the handler's hold, so from here on the variable kept alone
    // keeps the record.
    DestroyWindow(window_);
    Collect();
    EXPECT_EQ(RecordsOf(window_), 1);  // a value still refers to it: it answers as a missing window
    EXPECT_EQ(Run("trace(kept.caption);"), "Warning: using undefined property \"caption\"\nundefined\n");
    Run("kept = null;");
    Collect();
    EXPECT_EQ(RecordsOf(window_), 0);
}

// Sends each message directly, so its handler has run by the time SendMessage returns and the
// trace shows the events in the order sent.
TEST_F(WindowObject, MessagesBecomeEvents)
{
    Run("w.onMove = function(x, y) { trace('move ' + x + ',' + y); };"
        "w.onSize = function(t, cx, cy) { trace('size ' + t + ' ' + cx + 'x' + cy); };"
        "w.onEnterSizeMove = function() { trace('enter'); }; w.onExitSizeMove = function() { trace('exit'); };"
        "w.onActivate = function() { trace('activate'); }; w.onDeactivate = function() { trace('deactivate'); };"
        "w.onSizing = function(edge, r) { trace('sizing ' + edge); r.right = r.left + 300; r.top = 'x'; };"
        "w.onMessage = function(m, wp, lp) { trace('message ' + m + ' ' + wp + ' ' + lp); };");
    trace_.clear();
    // The words of lParam reach onMove unsigned: 65535 is traced as it stands, not as -1.
    SendMessageA(window_, WM_MOVE, 0, MAKELPARAM(65535, 7));
    SendMessageA(window_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 80));
    SendMessageA(window_, WM_ENTERSIZEMOVE, 0, 0);
    // The sizing handler gets the rectangle as an object and its changes are copied back: right
    // becomes 10 + 300 = 310. The text written to top is ignored, so 20 stays.
    RECT dragged = {10, 20, 500, 400};
    SendMessageA(window_, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&dragged));
    SendMessageA(window_, WM_EXITSIZEMOVE, 0, 0);
    SendMessageA(window_, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageA(window_, WM_ACTIVATEAPP, FALSE, 0);
    // Messages without an event of their own go to onMessage: WM_USER is 1024, plus 5 makes 1029.
    // wParam arrives unsigned and lParam signed.
    SendMessageA(window_, WM_USER + 5, 0xFFFFFFFF, -2);
    EXPECT_EQ(trace_,
              "move 65535,7\nsize 0 120x80\nenter\nsizing 2\nexit\nactivate\ndeactivate\n"
              "message 1029 4294967295 -2\n");
    EXPECT_EQ(dragged.left, 10);
    EXPECT_EQ(dragged.top, 20);
    EXPECT_EQ(dragged.right, 310);

    // A throwing handler ends its event only.
    Run("w.onMove = function() { throw 'bad'; };");
    // The error must not leave the window procedure or spoil the interpreter, which the next Run
    // shows.
    SendMessageA(window_, WM_MOVE, 0, 0);
    EXPECT_EQ(Run("trace('still here');"), "still here\n");
}

// Drives hover by messages alone. The first move inside gives enter and takes the mouse capture, a
// second gives nothing new, and a move outside gives leave and releases the capture.
TEST_F(WindowObject, HoverTracksThePointer)
{
    Run("w.onEnter = function() { trace('enter'); }; w.onLeave = function() { trace('leave'); };");
    trace_.clear();
    SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(30, 30));
    EXPECT_EQ(trace_, "enter\n");
    EXPECT_EQ(GetCapture(), window_);
    // Client coordinates far outside (negative ones arrive as large words).
    SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(60000, 60000));
    EXPECT_EQ(trace_, "enter\nleave\n");
    EXPECT_NE(GetCapture(), window_);

    // Hover off: moves are not tracked until hover on.
    trace_.clear();
    SendMessageA(window_, WM_HOVEROFF, 0, 0);
    SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(trace_, "");
    SendMessageA(window_, WM_HOVERON, 0, 0);
    SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(trace_, "enter\n");
    // The last move left the pointer tracked as inside, so the capture is given back before the
    // test ends.
    ReleaseCapture();
}

TEST_F(WindowObject, HoverTimerFollowsTheRealPointer)
{
    Run("w.onEnter = function() { trace('enter'); }; w.onHover = function() { trace('hover'); };"
        "w.onLeave = function() { trace('leave'); };");
    // The message sent below only starts the tracking. The timer looks at the real pointer, which
    // must therefore be inside already.
    SetCursorPos(150, 150);  // inside (50..350, 60..260)
    trace_.clear();
    SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(100, 60));
    EXPECT_EQ(trace_, "enter\n");
    // Timer 100 ticks every 500 ms while the pointer stays inside.
    PumpUntil([&] { return trace_.find("hover") != std::string::npos; });
    EXPECT_NE(trace_.find("enter\nhover\n"), std::string::npos) << trace_;
    // Outside the window, but no move message is sent by the test: the leave may come from the
    // timer noticing the pointer's place.
    SetCursorPos(700, 700);
    PumpUntil([&] { return trace_.find("leave") != std::string::npos; });
    EXPECT_NE(trace_.find("leave\n"), std::string::npos) << trace_;
    EXPECT_NE(GetCapture(), window_);
}

// The same enter and leave, this time from real pointer input that comes in through the X server
// rather than from messages the test sends.
TEST_F(WindowObject, HoverFollowsTheXPointer)
{
    Run("w.onEnter = function() { trace('enter'); }; w.onLeave = function() { trace('leave'); };");
    SetForegroundWindow(window_);
    // Starts outside the window, and the trace is cleared afterwards, so an enter can only come
    // from the moves that follow.
    XPointerTo(5, 5);
    Pump();
    trace_.clear();
    // Wine can drop input under load: move again until the window sees it.
    bool entered = PumpUntil([&] {
        if (trace_.find("enter") != std::string::npos) return true;
        // The tick count shifts the target by 0 to 6 pixels. Moving to the place where the pointer
        // already is would give no motion, so repeated tries must differ a little.
        XPointerTo(150 + int(GetTickCount() % 7), 150);
        return false;
    }, 10000);
    ASSERT_TRUE(entered) << trace_;
    EXPECT_EQ(GetCapture(), window_);
    bool left = PumpUntil([&] {
        if (trace_.find("leave") != std::string::npos) return true;
        XPointerTo(700 + int(GetTickCount() % 7), 700);
        return false;
    }, 10000);
    EXPECT_TRUE(left) << trace_;
    // However many moves it took, the trace must hold exactly one enter and one leave.
    EXPECT_EQ(trace_, "enter\nleave\n");
    EXPECT_NE(GetCapture(), window_);
}

TEST_F(WindowObject, SlidingAndCentring)
{
    // The slide goes from 0,0 to 10,5 and leaves the window there. The call with too few arguments
    // does nothing, so left is still 10.
    EXPECT_EQ(Run("w.fly2(0, 0, 10, 5, 0); trace(w.left + ',' + w.top); w.fly2(1, 2); trace(w.left);"), "10,5\n10\n");
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // This flight ends with the window's lower right corner in the work area's.
    Run("w.fly(0, 0, true, 0);");
    RECT rect;
    GetWindowRect(window_, &rect);
    EXPECT_EQ(rect.right, work.right);
    EXPECT_EQ(rect.bottom, work.bottom);
    Run("w.center();");
    GetWindowRect(window_, &rect);
    // Halving whole pixels can round either way, so one pixel of difference is allowed.
    EXPECT_NEAR((rect.left + rect.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_EQ(Run("trace(w.animate(1)); trace(typeof w.update());"), "false\nboolean\n");
}

TEST_F(WindowObject, ChildrenAndCreatedWindows)
{
    HWND child = CreateWindowExA(0, "STATIC", "child", WS_CHILD | WS_VISIBLE, 5, 6, 50, 20, window_, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(child);
    // The position of a child is counted from its parent's client area, so it reads 5,6 as created
    // and not as screen coordinates.
    EXPECT_EQ(Run("var kids = w.getChildren(); trace(kids.length); trace(kids[0].caption);"
                  "trace(kids[0].left + ',' + kids[0].top); trace(kids[0].parent.handle == w.handle);"),
              "1\nchild\n5,6\ntrue\n");
    // create makes a child of the main window.
    SetMainHwnd(window_);
    // Without a size the new child is 200 by 20. A class Windows does not know gives null, and a
    // call without arguments gives undefined.
    EXPECT_EQ(Run("var made = Window.create('STATIC'); trace(made.width + 'x' + made.height);"
                  "trace(made.parent.handle == w.handle); trace(Window.create('NoSuchClassHere')); trace(Window.create());"),
              "200x20\ntrue\nnull\nundefined\n");
    SetMainHwnd(nullptr);
}

}  // namespace
