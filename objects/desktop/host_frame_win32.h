// What host classes may ask of the player's main frame: its window, the
// Flash control it hosts and its scripts, and the flags the frame keeps for
// the whole process. The shell installs its frame when the frame's window is
// made and removes it when the frame goes; host classes and their tests run
// without one, so every caller handles a null frame. Windows only.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <optional>
#include <string>

struct ScriptValue;
class CShockwaveFlash;

// The frame's own system-menu commands; host classes post them.
constexpr UINT kSysCmdConfig = 32777, kSysCmdHelp = 32778, kSysCmdAbout = 32780;

class HostFrame {
public:
    virtual ~HostFrame() = default;

    // Main window.
    virtual HWND FrameWindow() const = 0;
    virtual HWND StatusBarWindow() const = 0;

    // The main Flash control: its host window, its IDispatch (no reference
    // added; null while there is none) and the control file it was made from
    // ("": the registered one).
    virtual CShockwaveFlash& FlashControl() = 0;
    virtual HWND FlashHwnd() const = 0;
    virtual IDispatch* FlashDispatch() = 0;
    virtual const std::string& ControlFile() const = 0;
    virtual void GetMovieStageSize(int* width, int* height) const = 0;
    // Takes the region (null: none).
    virtual void SetFlashControlRegion(HRGN region) = 0;

    // Scripts: a Form's fscommand and ExternalInterface requests go the
    // frame's way; script resources run in the global interpreter.
    virtual void OnFsCommand(const char* command, const char* argument) = 0;
    virtual std::optional<std::wstring> HandleExternalCall(const wchar_t* request) = 0;
    virtual const ScriptValue* RunScriptResource(const std::string& name) = 0;
};

// What the frame keeps for the whole process; each lives before a frame is
// made and after it goes.
struct FrameFlags {
    // A close was deferred while a script call ran; a script's message pump
    // takes it and stops.
    bool close_pending = false;
    // Entries of the system menu before the player added its own.
    int standard_system_menu_count = 0;
    // The control's print dialog answers with the default printer unseen.
    bool silent_print = false;
};
FrameFlags& MainFrameFlags();

// The installed frame while its window exists, else null.
HostFrame* MainHostFrame();
// The shell's side: frame null removes; removing another frame changes nothing.
void InstallHostFrame(HostFrame* frame);
void RemoveHostFrame(HostFrame* frame);

// The main frame's Flash host window, or null without a main frame.
inline CShockwaveFlash* MainFlashWindow()
{
    HostFrame* frame = MainHostFrame();
    return frame ? &frame->FlashControl() : nullptr;
}

// The main control's window, or null.
HWND MainFlashHwnd();
