// A second player for the PConn test: a main frame whose start-up script
// listens on the mailbox named by the first argument. It signals the event
// named by the second argument when it listens (or has failed to), and runs
// until the event named by the third is set, 60 seconds at most.
#include <windows.h>

#include <string>

#include "main_frame.h"
#include "player/classes/class_registration.h"
#include "player_state.h"
#include "script_resources.h"

// Dispatches messages (calls from the other process arrive as sent
// messages) until the event is set; false when the time ran out first.
static bool ServeUntil(HANDLE quit, DWORD timeout_ms)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeout_ms) {
        if (MsgWaitForMultipleObjects(1, &quit, FALSE, 500, QS_ALLINPUT) == WAIT_OBJECT_0) return true;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return false;
}

int main(int argc, char** argv)
{
    if (argc < 4) return 2;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    if (!ready || !quit) return 2;

    classlib::OleSession ole;
    MemoryScriptResources resources;
    resources.AddScript("_GetFlashPlayer", "\"/flashctl.ocx\";");
    std::string start = std::string("var box = new PConn(); var listening = box.listen(\"") + argv[1] +
                        "\"); function echo(a, b) { return a + \"|\" + b; }"
                        "function pid() { return \"" + std::to_string(GetCurrentProcessId()) + "\"; }"
                        "listening;";
    resources.AddScript("Initialize", start.c_str());
    ProjectSettingsRecord() = ProjectSettings();
    ClassRegistrarList registrars = player_class_registrars();
    int status = 1;
    {
        CMainFrame frame(resources, &registrars);
        if (frame.CreateFrame(nullptr, nullptr)) {
            bool listening = false;
            frame.OnFsCommand("Zelph_Run", "Initialize");
            frame.scripts().ResultBoolean(&listening);
            SetEvent(ready);
            if (listening && ServeUntil(quit, 60000)) status = 0;
        } else {
            SetEvent(ready);
        }
    }
    CloseHandle(ready);
    CloseHandle(quit);
    return status;
}
