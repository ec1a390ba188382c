/*
 * Shows splash movies in two ways: one script-controlled window on the GUI thread, and windows
 * that each run on a thread of their own. Both use the same window class and create their Flash
 * control while WM_CREATE is handled, so a control that cannot be made also fails the window. The
 * script's window is found through g_splash and deletes itself after its last message. A thread's
 * window belongs to SplashThreadMain, and the starter keeps only a record with the handle and id
 * needed to stop it.
 */
#include "splash_window.h"

#include <memory>

#include "ansi_text.h"
#include "engine/vm/calls.h"
#include "engine/vm/error.h"
#include "engine/vm/vm.h"
#include "event_sink.h"
#include "flash_control.h"
#include "movie_files.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/main_window_win32.h"
#include "player_exceptions.h"
#include "shell_services.h"

namespace {

const wchar_t kSplashClass[] = L"QuorvanSplash";

// Does not own the window. It is set before the system window exists and cleared when the object
// goes, so Current() already answers during WM_CREATE.
CSplashWnd* g_splash = nullptr;

// Called before every creation, and the result is ignored by both callers; a class that is really
// missing shows up as a failed Create.
bool RegisterSplashClass()
{
    return classlib::Window::RegisterClassNamed(kSplashClass, 0, nullptr, LoadCursor(nullptr, IDC_ARROW), nullptr);
}

// The client area starts at 0,0, so right and bottom are its width and height. The check covers
// size messages that arrive before the control exists.
void FillClient(HWND window, CSWF& control)
{
    RECT client;
    GetClientRect(window, &client);
    if (control.hwnd()) MoveWindow(control.hwnd(), 0, 0, client.right, client.bottom, TRUE);
}

// Takes over the window passed as parameter and deletes it on every way out.
DWORD WINAPI SplashThreadMain(void* parameter)
{
    // The session first: the window owns the control, which must be released
    // while the session still lasts.
    classlib::OleSession ole;  // the control lives on this thread
    std::unique_ptr<CSplashWnd2> window(static_cast<CSplashWnd2*>(parameter));
    RegisterSplashClass();
    classlib::WindowCreateArgs args;
    args.style = WS_POPUP;
    // Created empty and hidden; size and place follow once the movie's size has been read.
    args.x = args.y = args.width = args.height = 0;
    args.class_name = kSplashClass;
    if (!window->Create(args)) return 0;

    int width = 0, height = 0;
    GetMovieSize(window->movie_path, width, height);
    HDC screen = GetDC(nullptr);
    int screen_width = GetDeviceCaps(screen, HORZRES), screen_height = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    // Centres the movie: 400 by 300 on a 1024 by 768 screen goes to 312, 234. The size change also
    // sends the WM_SIZE that stretches the control.
    SetWindowPos(window->hwnd(), HWND_TOPMOST, (screen_width - width) / 2, (screen_height - height) / 2, width,
                 height, SWP_SHOWWINDOW);
    UpdateWindow(window->hwnd());

    MSG msg;
    // Ends with WM_QUIT, which comes either from the window's own timer or from StopSplashThread.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    window->Destroy();  // the window object goes with the thread
    return 0;
}

}  // namespace

BOOL CreateProvisionedControl(CSWF& control, HWND parent, UINT id, const RECT& rect)
{
    std::string path;
    try {
        path = GetFlashOcxPath();
    } catch (const CKavBaseException&) {
        path.clear();
    }
    return path.empty() ? control.CreateFlashControl(L"", WS_CHILD | WS_VISIBLE, rect, parent, id)
                        : control.CreateFlashControlFromDll(classlib::AnsiToWide(path).c_str(), L"", WS_CHILD | WS_VISIBLE, rect,
                                                            parent, id);
}

// --- SplashWnd ---------------------------------------------------------------

CSplashWnd* CSplashWnd::Current() { return g_splash; }

// With a window already living, that one is returned and all arguments are ignored.
CSplashWnd* CSplashWnd::Create(int width, int height, bool bordered, ScriptVM* vm)
{
    if (g_splash) return g_splash;
    RegisterSplashClass();
    CSplashWnd* splash = new CSplashWnd;
    splash->bordered = bordered;
    splash->width = width;
    splash->height = height;
    splash->script_vm = vm;
    // Set before the window is created, because WM_CREATE is handled inside that call.
    g_splash = splash;
    classlib::WindowCreateArgs args;
    args.ex_style = WS_EX_TOOLWINDOW;
    args.style = WS_POPUP | (bordered ? WS_BORDER : 0);
    // Just beyond the top left corner: a 300 by 200 window goes to -301, -201.
    args.x = -width - 1;
    args.y = -height - 1;
    args.width = width;
    args.height = height;
    args.parent = GetMainHwnd();
    args.class_name = kSplashClass;
    // If OnCreate fails, the system destroys the window and PostNcDestroy has already deleted the
    // object. The pointer may therefore only be compared below; g_splash still holding it shows
    // that the object is alive and has to be deleted here.
    if (!splash->classlib::Window::Create(args)) {
        // A window that never came to be sent no WM_NCDESTROY for it.
        if (g_splash == splash) {
            g_splash = nullptr;
            delete splash;
        }
        return nullptr;
    }
    UpdateWindow(splash->hwnd());
    return splash;
}

CSplashWnd::~CSplashWnd()
{
    if (g_splash == this) g_splash = nullptr;
}

// Ignores class data other than the stored one, so the end of another interpreter does not take
// the handlers away. The window itself stays open.
void CSplashWnd::ForgetInterpreter(const void* class_data)
{
    if (!class_data || class_data != script_class_data) return;
    on_fscommand.Clear();
    on_timeout.Clear();
    script_vm = nullptr;
    script_class_data = nullptr;
}

void CSplashWnd::PostNcDestroy()
{
    if (g_splash == this) g_splash = nullptr;
    // Nothing may use the object after this; any code that destroys the window has to expect it to
    // be gone.
    delete this;
}

void CSplashWnd::StartTimeout(UINT milliseconds)
{
    if (!hwnd()) return;
    timer_id = SetTimer(hwnd(), kSplashTimerId, milliseconds, nullptr);
}

// A result of -1 passes through WM_CREATE to the system, which then gives up creating the window.
int CSplashWnd::OnCreate()
{
    if (!CreateProvisionedControl(control, hwnd(), kSplashControlId)) return -1;
    auto sink = classlib::ComPtr<classlib::EventSink>::Adopt(new classlib::EventSink(flash::kEventsId));
    // The callback holds the plain this pointer, so it relies on the control, a member of this
    // object, sending no events after the object's end.
    sink->On(flash::kEventFsCommand, [this](const classlib::EventArgs& args) {
        OnFsCommand(classlib::WideToAnsi(args.text(0)), classlib::WideToAnsi(args.text(1)));
    });
    control.site().ConnectEvents(sink.Get());
    // Makes the window visible and top-most but leaves it off the screen, where it waits for the
    // script to place it.
    SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    return 0;
}

// Passes the movie's command and its arguments to the script as two texts, with the global
// SplashWnd as the handler's self. The interpreter pointer is copied first, so the callback does
// not read it from an object the script may have closed.
void CSplashWnd::OnFsCommand(const std::string& command, const std::string& arguments)
{
    ScriptVM* vm = script_vm;
    CallScriptHandler(vm, on_fscommand.Get(), [&](HandlerCall& call) {
        call.self = vm_global(vm, "SplashWnd");
        host_text_from_ansi(vm, call.Next(), command);
        host_text_from_ansi(vm, call.Next(), arguments);
    });
}

void CSplashWnd::OnTimeout()
{
    // A window timer repeats until it is killed. Stopping it before the handler runs makes the
    // timeout fire once, even if the handler lets messages through, and leaves the handler free to
    // start a new one.
    KillTimer(hwnd(), kSplashTimerId);
    timer_id = 0;
    // Copied while the object surely exists; the check after the handler must not read any member.
    HWND window = hwnd();
    ScriptVM* vm = script_vm;
    CallScriptHandler(vm, on_timeout.Get(), [&](HandlerCall& call) { call.self = vm_global(vm, "SplashWnd"); });
    // The handler may have closed the window already; then this object is gone.
    if (!IsWindow(window) || classlib::Window::FromHandle(window) != this) return;
    if (control.hwnd()) DestroyWindow(control.hwnd());
    // Deletes this object through PostNcDestroy, so only locals and free functions may follow.
    DestroyWindow(window);
    if (HWND main = GetMainHwnd()) UpdateWindow(main);
}

// WM_CREATE gets the default handling first and then makes the control. Timers with another id go
// on to the default handling.
LRESULT CSplashWnd::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_CREATE:
        DefaultHandling(msg, wparam, lparam);
        return OnCreate();
    case WM_TIMER:
        if (wparam == kSplashTimerId) {
            OnTimeout();
            return 0;
        }
        break;
    case WM_SIZE:
        FillClient(hwnd(), control);
        return 0;
    }
    return DefaultHandling(msg, wparam, lparam);
}

// --- The splash thread -----------------------------------------------------------

LRESULT CSplashWnd2::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_CREATE:
        DefaultHandling(msg, wparam, lparam);
        // Returning -1 makes Create fail in SplashThreadMain, and the thread ends without having
        // shown anything.
        if (!CreateProvisionedControl(control, hwnd(), kSplashThreadControlId)) return -1;
        control.SetMovie(movie_path);
        if (display_time > 0) timer_id = SetTimer(hwnd(), kSplashTimerId, UINT(display_time), nullptr);
        return 0;
    case WM_TIMER:
        if (wparam == kSplashTimerId) {
            KillTimer(hwnd(), kSplashTimerId);
            timer_id = 0;
            // Only ends the message loop; SplashThreadMain destroys the window afterwards.
            PostQuitMessage(0);
            return 0;
        }
        break;
    case WM_SIZE:
        FillClient(hwnd(), control);
        return 0;
    }
    return DefaultHandling(msg, wparam, lparam);
}

// The thread is created suspended so that the record can be completed before any of its code runs.
// Until it is resumed, this function still owns the window and deletes it on failure.
SplashThreadRecord* StartSplashThread(const std::string& movie_path, int display_time)
{
    auto* window = new (std::nothrow) CSplashWnd2(movie_path, display_time);
    if (!window) return nullptr;
    DWORD thread_id = 0;
    HANDLE thread = CreateThread(nullptr, 0, SplashThreadMain, window, CREATE_SUSPENDED, &thread_id);
    if (!thread) {
        delete window;
        return nullptr;
    }
    auto* record = new (std::nothrow) SplashThreadRecord;
    HANDLE duplicate = nullptr;
    // The record gets a handle of its own, independent of the one closed at the end of this
    // function.
    if (!record || !DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &duplicate, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS)) {
        // The thread has not run yet: it ends without touching the window.
        delete record;
        TerminateThread(thread, 0);
        CloseHandle(thread);
        delete window;
        return nullptr;
    }
    record->thread = duplicate;
    record->thread_id = thread_id;
    // From here on the window belongs to the thread, which may already have deleted it, so it must
    // not be touched again.
    ResumeThread(thread);
    CloseHandle(thread);
    return record;
}

// Blocks until a running thread has ended, then closes the handle and sets it to null, which makes
// further calls return at once. For a thread that ended by itself the handle stays open in the
// record, and Splash2_delete closes it.
void StopSplashThread(SplashThreadRecord* record)
{
    if (!record || !record->thread) return;
    DWORD exit_code = 0;
    if (GetExitCodeThread(record->thread, &exit_code) && exit_code == STILL_ACTIVE) {
        // A thread that has only just started may have no message queue yet:
        // post again until the message is taken or the thread has ended.
        while (!PostThreadMessageW(record->thread_id, WM_QUIT, 0, 0)) {
            // The wait doubles as the pause between two attempts and notices within 10 ms that the
            // thread has ended without ever taking the message.
            if (WaitForSingleObject(record->thread, 10) == WAIT_OBJECT_0) break;
        }
        // The window and its control are released on that thread, so the caller goes on only after
        // this is done.
        WaitForSingleObject(record->thread, INFINITE);
        CloseHandle(record->thread);
        record->thread = nullptr;
    }
}
