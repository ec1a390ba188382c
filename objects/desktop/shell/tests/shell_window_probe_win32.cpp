// A program with one top-level window at the default place and size, so a
// test can see the position and size its starter asked for. It ends when
// the window is closed, or after two minutes. With "/broadcast" it only
// sends a message to every top-level window (waiting for each to answer),
// rests a moment and ends.
#include <windows.h>

namespace {

LRESULT CALLBACK ProbeProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, msg, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show)
{
    if (strstr(command_line, "/broadcast")) {
        SendMessageA(HWND_BROADCAST, RegisterWindowMessageA("QvShellProbeBroadcast"), 0, 0);
        Sleep(300);
        return 0;
    }
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "QvShellWindowProbe";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("QvShellWindowProbe", "probe", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    SetTimer(window, 1, 120000, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) DestroyWindow(window);
        DispatchMessageA(&msg);
    }
    return 0;
}
