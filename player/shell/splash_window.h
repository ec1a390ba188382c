// Splash windows: SplashWnd's one borderless pop-up on the GUI thread with
// its own Flash control, and the splash thread that shows a movie centred
// and top-most for a given time on a user-interface thread of its own.
// Windows only.
#pragma once

#include <windows.h>

#include <string>

#include "engine/vm/vm.h"
#include "objects/desktop/script_handler.h"
#include "flash_host_window.h"
#include "window.h"

constexpr UINT kSplashControlId = 1113;
constexpr UINT kSplashThreadControlId = 1000;
constexpr UINT_PTR kSplashTimerId = 100;

// The script's splash window; at most one lives at a time and it deletes
// itself after its last message.
class CSplashWnd : public classlib::Window {
public:
    // The living splash window, or null.
    static CSplashWnd* Current();
    // Creates the window just off the screen, owned by the main window; null
    // when it or its control cannot be made.
    static CSplashWnd* Create(int width, int height, bool bordered, ScriptVM* vm);

    void LoadMovie(const std::string& path) { control.SetMovie(path); }
    // Timer 100 with that many milliseconds, replacing a running one.
    void StartTimeout(UINT milliseconds);

    CSWF control;
    bool bordered = false;
    int width = 0, height = 0;
    UINT_PTR timer_id = 0;
    // The interpreter the handlers belong to, and its SplashWnd class data
    // (whose end lets them go).
    ScriptVM* script_vm = nullptr;
    const void* script_class_data = nullptr;
    HandlerCell on_fscommand;
    HandlerCell on_timeout;
    // The interpreter of that class data ends: nothing calls into it any more.
    void ForgetInterpreter(const void* class_data);

protected:
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
    void PostNcDestroy() override;

private:
    CSplashWnd() = default;
    ~CSplashWnd() override;
    int OnCreate();
    void OnTimeout();
    void OnFsCommand(const std::string& command, const std::string& arguments);
};

// The thread's window: the movie at its stage size for the display time.
class CSplashWnd2 : public classlib::Window {
public:
    CSplashWnd2(std::string movie_path, int display_time)
        : movie_path(std::move(movie_path)), display_time(display_time) {}

    std::string movie_path;
    int display_time = 0;
    CSWF control;
    UINT_PTR timer_id = 0;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
};

// A running splash thread: its handle (owned; null once closed) and id.
struct SplashThreadRecord {
    HANDLE thread = nullptr;
    DWORD thread_id = 0;
};

// Null when the thread or its handle cannot be had.
SplashThreadRecord* StartSplashThread(const std::string& movie_path, int display_time);
// Ends a thread that still runs and waits for it; one that ended is left.
void StopSplashThread(SplashThreadRecord* record);

// Creates a Flash control of the player's own windows (splashes, the About
// box): from the provisioned control file when there is one, else the
// registered control.
BOOL CreateProvisionedControl(CSWF& control, HWND parent, UINT id, const RECT& rect = {0, 0, 0, 0});
