// The player's main window: hosts the main Flash control, receives its
// fscommand and ExternalInterface events, carries the player's private
// window messages, routes script menu commands, defers closing while a
// script call runs, and gives host classes the control and the window.
// Windows only.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "event_sink.h"
#include "flash_host_window.h"
#include "fscommand.h"
#include "objects/desktop/host_frame_win32.h"
#include "player_scripts.h"
#include "project_resources.h"
#include "window.h"

constexpr UINT kStatusBarId = 59393;
constexpr UINT kCmdFileOpen = 57601;
constexpr UINT kTrayIconId = 128;

class CMainFrame : public classlib::Window, public HostFrame, private FsCommandWindow {
public:
    // resources: where script resources come from; registrars: the classes
    // of the global interpreter.
    CMainFrame(ResourceProvider& resources, const ClassRegistrarList* registrars);
    ~CMainFrame() override;

    // Creates the window (its creation makes the status bar and the
    // control); false when either fails. class_name: a class registered
    // through classlib (null: the library's own).
    bool CreateFrame(const wchar_t* class_name, HWND owner, DWORD style = WS_OVERLAPPEDWINDOW,
                     DWORD ex_style = WS_EX_APPWINDOW);

    // The main window when it is a CMainFrame, else null.
    static CMainFrame* Instance();

    // fscommand: the control's event and the shell's own runs.
    void OnFsCommand(const char* command, const char* argument) override;
    bool RunInitializeScript();
    const ScriptValue* RunScriptResource(const std::string& name) override;
    // One ExternalInterface request from a movie (this frame's or a Form's);
    // the reply's XML text, or nothing when none could be written.
    std::optional<std::wstring> HandleExternalCall(const wchar_t* request) override;
    PlayerScripts& scripts() { return scripts_; }

    // Accessors for host classes.
    IDispatch* GetFlashDispatch();
    CShockwaveFlash& GetFlashWnd() { return flash_; }
    HWND GetFlashHwnd() const { return flash_.hwnd(); }
    // The control file the main control was made from ("": the registered one).
    const std::string& controlFile() const { return control_file_; }
    void LoadStartMovie(const std::string& path);
    HWND statusBar() const { return status_bar_; }

    // HostFrame
    HWND FrameWindow() const override { return hwnd(); }
    HWND StatusBarWindow() const override { return status_bar_; }
    CShockwaveFlash& FlashControl() override { return flash_; }
    HWND FlashHwnd() const override { return flash_.hwnd(); }
    IDispatch* FlashDispatch() override { return GetFlashDispatch(); }
    const std::string& ControlFile() const override { return control_file_; }
    void GetMovieStageSize(int* width, int* height) const override;
    void SetFlashControlRegion(HRGN region) override { flash_.SetControlRegion(region); }
    // The body of the global setWindowless: the shape setting from the
    // script's arguments, then the shape applied again.
    void SetWindowShape(ScriptInterp* interp, const ScriptValue* args);

    // Zelph_AsynRun's queue, emptied one name per idle pass.
    bool HasAsyncRuns() const { return !async_runs_.empty(); }
    std::string PopAsyncRun();

    void SetNoMovie(bool no_movie) { no_movie_ = no_movie; }
    void SetAspectRatio(double ratio) { aspect_ratio_ = ratio; }

    // Process-wide flags.
    static bool IsClosePending();
    static void SetClosePending(bool pending);
    static bool IsSessionEnding();
    static bool IsExternalInterfaceCapable();
    static bool GetSilentPrint();
    static void SetSilentPrint(bool silent);
    // Entries of the system menu before the player added its own.
    static int StandardSystemMenuCount();

protected:
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
    bool PreTranslateMessage(MSG* msg) override;

private:
    int OnCreate();
    std::string ChooseControlFile();
    void OnClose();
    void OnEndSession(bool ending);
    void OnScriptQuitTimer();
    void OnSysCommand(UINT id);
    void ReapplySettings();
    void OnCommand(UINT id);
    void OnFileOpen();
    void OnInitMenuPopup(HMENU popup, bool system_menu);
    void OnExitSizeMove();
    void ConnectControlEvents();
    void ReleaseFlash();

    // FsCommandWindow
    void QueueAsyncRun(const std::string& name) override { async_runs_.push_back(name); }
    void CloseMainWindow() override { OnClose(); }
    void DeferScriptQuit() override;
    void ApplyWindowSettings() override;
    void ExecProgram(const std::string& text) override;

    PlayerScripts scripts_;
    CShockwaveFlash flash_;
    std::deque<std::string> async_runs_;
    HWND status_bar_ = nullptr;
    std::string control_file_;
    IDispatch* flash_dispatch_ = nullptr;  // one reference, cached on first need
    bool no_movie_ = false;
    bool sizing_ = false;
    RECT size_start_ = {0, 0, 0, 0};
    double aspect_ratio_ = 0;
};

// The main window's handle (or null) and the program's module instance.
HWND GetMainHwnd();
HINSTANCE GetAppInstanceHandle();

// The application's help command (the project's help file, when enabled),
// and the HTML help library it may have loaded.
void PlayerWinHelp();
// The HTML help viewer on a help file (command 0), when the library has it.
void OpenHtmlHelp(HWND owner, const std::string& path);
void FreeHtmlHelp();

// FindProgramFile over this system's places: the player's archive and
// folder, the system and Windows folders and PATH.
std::string FindProgramOnSystem(const std::string& name);
// ExecProgram: the program found as FindProgramFile finds it, started with
// the main window as owner; nothing when it cannot be found.
void ExecProgram(HWND owner, const std::string& text);
