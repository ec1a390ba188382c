/*
 * Shows a small window while a job prints and lets the user stop the job from it. The constructor
 * clears the abort flag, Cancel or closing the window sets it in WindowProc, and AbortProc handles
 * waiting messages so that those clicks arrive, then answers with the flag. The flag and the
 * window handle are shared by the whole file because the abort callback receives no object, so one
 * status window at a time is supported.
 */
#include "objects/media/printer/printing_status_win32.h"

namespace {

bool g_user_abort = false;
HWND g_status_window = nullptr;
constexpr int kCancelId = IDCANCEL;

}  // namespace

PrintingStatus::PrintingStatus(HWND owner, const std::string& document, const PrintInfo& info)
{
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registered) {
        WNDCLASSA cls = {};
        cls.lpfnWndProc = WindowProc;
        cls.hInstance = instance;
        cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
        cls.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        cls.lpszClassName = "QvPrintingStatus";
        // Stays false when registration fails, so the next job tries again.
        registered = RegisterClassA(&cls) != 0;
    }
    // A flag left over from a cancelled job would otherwise stop this one after its first page.
    g_user_abort = false;
    window_ = CreateWindowExA(WS_EX_DLGMODALFRAME, "QvPrintingStatus", "Printing",
                              WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 320, 170, owner,
                              nullptr, instance, nullptr);
    if (!window_) return;
    g_status_window = window_;
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    auto label = [&](const std::string& text, int y) {
        HWND made = CreateWindowA("STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 10, y,
                                  290, 18, window_, nullptr, instance, nullptr);
        SendMessageA(made, WM_SETFONT, (WPARAM)font, 0);
        return made;
    };
    label(document, 10);
    label("on " + info.device_name + (info.port_name.empty() ? "" : " on " + info.port_name), 30);
    page_label_ = label("", 55);
    HWND cancel = CreateWindowA("BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 115, 90, 80, 24,
                                window_, (HMENU)(INT_PTR)kCancelId, instance, nullptr);
    SendMessageA(cancel, WM_SETFONT, (WPARAM)font, 0);
}

PrintingStatus::~PrintingStatus()
{
    if (window_) DestroyWindow(window_);
    g_status_window = nullptr;
}

void PrintingStatus::Show()
{
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
}

void PrintingStatus::SetPage(int page)
{
    if (!page_label_) return;
    std::string text = "Page " + std::to_string(page);
    SetWindowTextA(page_label_, text.c_str());
}

LRESULT CALLBACK PrintingStatus::WindowProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if ((msg == WM_COMMAND && LOWORD(wparam) == kCancelId) || msg == WM_CLOSE) {
        g_user_abort = true;
        // The window stays open with its button greyed; the job itself ends when the next
        // AbortProc call reads the flag.
        EnableWindow(GetDlgItem(window, kCancelId), FALSE);
        return 0;
    }
    return DefWindowProcA(window, msg, wparam, lparam);
}

BOOL CALLBACK PrintingStatus::AbortProc(HDC, int)
{
    MSG msg;
    while (!g_user_abort && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            // The application is quitting: the job stops, and the quit goes
            // back in the queue for the main message loop to see.
            PostQuitMessage(int(msg.wParam));
            return FALSE;
        }
        // IsDialogMessageA gives the window dialog keys: Escape arrives as IDCANCEL and so cancels
        // the job.
        if (!g_status_window || !IsDialogMessageA(g_status_window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return !g_user_abort;
}

