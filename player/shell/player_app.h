// The player application: start-up from the packed project, the idle runs
// of queued scripts, and the clean-up at exit. One instance per process.
// Windows only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "identity_record.h"
#include "main_frame.h"
#include "speaker_mute.h"
#include "win32_resources.h"

class CPlayerApp {
public:
    CPlayerApp();
    ~CPlayerApp();
    CPlayerApp(const CPlayerApp&) = delete;
    CPlayerApp& operator=(const CPlayerApp&) = delete;

    // The whole start-up; false ends the program (ExitInstance still runs).
    BOOL InitInstance(int argc, char** argv);
    // One queued script run per call; true while more idle time is wanted.
    BOOL OnIdle(long idle_count);
    int ExitInstance();
    // InitInstance, the message loop with its idle work, ExitInstance.
    int Run(int argc, char** argv);

    // 1 when argument 1 is an install switch and its script ran, else 0.
    int RunInstallScript(int argc, char** argv);
    std::string GetStartMoviePath();

    CMainFrame* frame() const { return frame_.get(); }
    // The one application object, or null.
    static CPlayerApp* Instance();

    // Printer device defaults: the chosen printer, else the system's default.
    HGLOBAL printerDevMode = nullptr;
    HGLOBAL printerDevNames = nullptr;

private:
    HICON LoadWindowIcon();
    bool CreateHiddenOwner(HICON icon);

    Win32ResourceProvider resources_;
    IdentityInfo identity_;
    std::string registryText_;
    int installRunDone_ = 0;
    bool sockets_started_ = false;
    bool ole_started_ = false;
    HWND hidden_owner_ = nullptr;
    std::unique_ptr<CMainFrame> frame_;
};

// The application's printer choice (a DEVMODE and a DEVNAMES global
// handle), kept for the Printer object.
void SetAppPrinterHandles(HGLOBAL devmode, HGLOBAL devnames);
// The device name of the application's printer, the system's default
// printer when none was chosen; false without a printer or application.
bool GetDefaultPrinterName(std::string& name);
