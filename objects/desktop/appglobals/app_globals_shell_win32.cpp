// The globals' shell in the running player: the main frame, the
// application's profile and the GUI thread's message queue.
#include <windows.h>

#include <cstring>

#include "engine/vm/string.h"
#include "objects/desktop/appglobals/app_globals.h"
#include "objects/desktop/appglobals/console_capture.h"
#include "objects/desktop/host_frame_win32.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/window/window_object.h"
#include "player/console_command.h"
#include "player/player_state.h"
#include "player/win32_resources.h"
#include "player/shell/frame_rules.h"
#include "player/shell/window_options.h"
#include "window.h"

namespace {

constexpr UINT WM_KICKIDLE = 0x036A;

HWND as_hwnd(uintptr_t window) { return reinterpret_cast<HWND>(window); }

class PlayerShell : public AppGlobalsShell {
public:
    uintptr_t MainWindow() override { return reinterpret_cast<uintptr_t>(GetMainHwnd()); }

    bool IsWindowValueOf(ScriptVM* vm, const ScriptValue& value, uintptr_t window) override
    {
        return Window_IsWrapOf(vm, value, as_hwnd(window));
    }

    void WrapWindow(ScriptVM* vm, uintptr_t window, ScriptValue* out) override
    {
        Window_Wrap(vm, out, as_hwnd(window));
    }

    void SetWindowShape(ScriptVM* vm, const ScriptValue* args) override
    {
        SetWindowShapeSettings(vm, args, ProjectSettingsRecord());
        if (HWND main = GetMainHwnd()) PostMessageW(main, WM_APPLYSHAPE, 0, 0);
    }

    bool ReadProfile(const std::string& section, const std::string& entry, std::string* text) override
    {
        RegistryProfile* profile = ApplicationProfile();
        return profile && profile->ReadString(section, entry, *text);
    }

    void WriteProfile(const std::string& section, const std::string& entry, const std::string& text) override
    {
        if (RegistryProfile* profile = ApplicationProfile()) profile->WriteString(section, entry, text);
    }

    // A WM_QUIT is left in the queue for the application's own loop, which
    // ends the program once the calling script has returned: tearing the
    // application down here would free the interpreter under the script.
    bool ProcessMessages() override
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0) {
                PostQuitMessage(int(msg.wParam));
                return false;
            }
            if (got < 0) return false;
            if (msg.message != WM_KICKIDLE && !classlib::PreTranslateThreadMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (MainFrameFlags().close_pending) {
                MainFrameFlags().close_pending = false;
                return false;
            }
        }
        return true;
    }

    void RunScriptResource(const std::string& name) override
    {
        if (HostFrame* frame = MainHostFrame()) frame->RunScriptResource(name);
    }
};

PlayerShell g_player_shell;
AppGlobalsShell* g_shell = nullptr;

}  // namespace

AppGlobalsShell* AppGlobals_Shell() { return g_shell ? g_shell : &g_player_shell; }
void AppGlobals_UseShell(AppGlobalsShell* shell) { g_shell = shell; }

char* RunConsoleCapture(ScriptVM* vm, const char* command)
{
    std::string output = RunConsoleCommand(command ? command : "");
    // The copy ends at the first NUL, as the C string it becomes.
    return vm_strdup(vm, output.c_str());
}
