/*
 * Runs the main window from creation to exit. Creating the window leads into OnCreate, which makes
 * the status bar, chooses a control file, hosts the Flash control and connects its events. After
 * that, control events reach the scripts through OnFsCommand and window messages reach their
 * handlers through OnMessage, which both work from the shared project settings record. Closing,
 * session end and delayed script quits all consult ReentrancyCount first, because Zelph_Quit must
 * not end the interpreter beneath a script call that is still running.
 */
#include "main_frame.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdlib>
#include <utility>

#include "ansi_text.h"
#include "app_archive.h"
#include "engine/vm/script_interp.h"
#include "flash_context_commands.h"
#include "flash_control_interface.h"
#include "frame_rules.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/script_hooks_win32.h"
#include "owner_menu.h"
#include "player_exceptions.h"
#include "player_paths.h"
#include "player_state.h"
#include "program_lookup.h"
#include "shell_services.h"
#include "trace_log.h"
#include "window_options.h"
#include "work_folder.h"

namespace {

// Set as the last step of OnEndSession and not reset, so the Zelph_Quit run there still sees
// false.
bool g_session_ending = false;
// Worked out in OnCreate from the control's version; stays false until a control exists.
bool g_external_interface = false;
CMainFrame* g_main_frame = nullptr;

constexpr UINT kMixerControlChange = 0x3D1;  // MM_MIXM_CONTROL_CHANGE
// A Zelph_Quit that came inside a call into scripts is retried on this timer
// until every such call has returned.
constexpr UINT_PTR kScriptQuitTimer = 0x5A51;
constexpr UINT kScriptQuitRetry = 20;  // ms

// A folder, or a path whose attributes cannot be read, counts as missing. Serves as the file test
// for both the scripted control path and the program search.
bool IsExistingFile(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A CKavBaseException from the lookup becomes an empty folder name, so it does not unwind through
// window creation or a script command. Other exceptions still pass through.
std::string ProgramFolder()
{
    try {
        return GetExeFolder();
    } catch (const CKavBaseException&) {
        return {};
    }
}

// The control file registered for the control's class id, or "".
std::string RegisteredControlPath()
{
    std::string key = "CLSID\\" + classlib::WideToAnsi(flash::kClassIdText) + "\\InprocServer32";
    char path[MAX_PATH] = {};
    LONG size = sizeof path;
    // Reads the key's default value. A path that does not fit in the MAX_PATH buffer makes the
    // query fail and counts as no registration.
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), path, &size) != ERROR_SUCCESS) return {};
    return path;
}

// A script result as ANSI text; false when it is not a string.
bool ResultText(const ScriptValue* value, std::string& text)
{
    // On false the caller's text is left as it was.
    if (!value || value->tag != TagString) return false;
    const ScriptString* s = static_cast<const ScriptString*>(value->u.p);
    // The view takes its end from the stored length, so the conversion does not depend on a
    // terminating null.
    text = classlib::WideToAnsi(std::wstring_view(reinterpret_cast<const wchar_t*>(s->text), s->length));
    return true;
}

}  // namespace

CMainFrame::CMainFrame(ResourceProvider& resources, const ClassRegistrarList* registrars)
    : scripts_(ResourceScriptLoader(resources), registrars)
{
}

// Also runs after OnClose has released the control; the dispatch pointer is null by then, so its
// reference is not given back twice.
CMainFrame::~CMainFrame()
{
    scripts_.FreeScriptResourceCache();
    if (flash_dispatch_) flash_dispatch_->Release();
    flash_dispatch_ = nullptr;
    async_runs_.clear();
    flash_.DestroyWindow();
    if (g_main_frame == this) g_main_frame = nullptr;
    RemoveHostFrame(this);
    // Called here because virtual calls made while the window goes away still reach this class's
    // overrides; from the base destructor they would not.
    Destroy();
}

bool CMainFrame::CreateFrame(const wchar_t* class_name, HWND owner, DWORD style, DWORD ex_style)
{
    // The window's styles come from the appearance settings.
    DWORD remove = 0, add = 0, ex_remove = 0, ex_add = 0;
    ComputeWindowStyles(ProjectSettingsRecord(), &remove, &add, &ex_remove, &ex_add);
    classlib::WindowCreateArgs args;
    args.class_name = class_name;
    args.title = L"";
    // Bits are removed before others are added, so a bit named in both sets ends up on. For
    // example, 0x00CF0000 with 0x00040000 removed leaves 0x00CB0000.
    args.style = (style & ~remove) | add;
    args.ex_style = (ex_style & ~ex_remove) | ex_add;
    args.parent = owner;
    // Both registrations come before Create because OnCreate runs inside it and may already run
    // scripts that look for the frame. A failed creation has to undo both.
    g_main_frame = this;
    InstallHostFrame(this);
    if (!Create(args)) {
        g_main_frame = nullptr;
        RemoveHostFrame(this);
        return false;
    }
    // Set only after success. If creation fails, WM_DESTROY finds that this window is not the main
    // one and posts no quit message.
    SetMainHwnd(hwnd());
    return true;
}

CMainFrame* CMainFrame::Instance()
{
    // A registered frame that has no window handle counts as no frame, so callers can use the
    // result's window at once.
    return g_main_frame && g_main_frame->hwnd() ? g_main_frame : nullptr;
}

bool CMainFrame::IsClosePending() { return MainFrameFlags().close_pending; }
void CMainFrame::SetClosePending(bool pending) { MainFrameFlags().close_pending = pending; }
bool CMainFrame::IsSessionEnding() { return g_session_ending; }
bool CMainFrame::IsExternalInterfaceCapable() { return g_external_interface; }
bool CMainFrame::GetSilentPrint() { return MainFrameFlags().silent_print; }
void CMainFrame::SetSilentPrint(bool silent) { MainFrameFlags().silent_print = silent; }
int CMainFrame::StandardSystemMenuCount() { return MainFrameFlags().standard_system_menu_count; }

// --- Creation ---------------------------------------------------------------

std::string CMainFrame::ChooseControlFile()
{
    // Three sources are tried in order: the string answered by the project's _GetFlashPlayer
    // script, GetFlashOcxPath, then the registry. An answer that is not a string, or yields no
    // path, falls through to the next. An empty final result makes OnCreate create the control
    // without naming a file.
    if (scripts_.FindScriptResource("_GetFlashPlayer")) {
        OnFsCommand("Zelph_Run", "_GetFlashPlayer");
        std::string answer;
        if (scripts_.interp() && ResultText(&scripts_.interp()->vm->result, answer)) {
            std::string path = ScriptedControlPath(answer, ProgramFolder(), IsExistingFile);
            if (!path.empty()) return path;
        }
    }
    std::string path = GetFlashOcxPath();
    if (!path.empty()) return path;
    return RegisteredControlPath();
}

// Returning -1 from WM_CREATE makes Windows abandon the window, and CreateFrame then reports
// false.
int CMainFrame::OnCreate()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    // Created without WS_VISIBLE and with no size; the WM_SIZE handler reserves room for the bar
    // only while it is visible.
    status_bar_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | CCS_BOTTOM, 0, 0, 0, 0, hwnd(),
                                  reinterpret_cast<HMENU>(UINT_PTR(kStatusBarId)), GetModuleHandleW(nullptr), nullptr);
    if (!status_bar_) return -1;

    std::string control_file = ChooseControlFile();
    control_file_ = control_file;
    // The control starts with no area and gets its real rectangle from the WM_SIZE handler.
    const RECT empty = {0, 0, 0, 0};
    BOOL created = control_file.empty()
                       ? flash_.CreateFlashControl(L"", WS_CHILD | WS_VISIBLE, empty, hwnd(), kFlashControlId)
                       : flash_.CreateFlashControlFromDll(classlib::AnsiToWide(control_file).c_str(), L"", WS_CHILD | WS_VISIBLE,
                                                          empty, hwnd(), kFlashControlId);
    if (!created) {
        // Initialize runs even without a control, and its answer decides whether the message
        // appears: false suppresses it, no boolean answer leaves it on.
        if (RunInitializeScript())
            MessageBoxA(hwnd(), "Failed to load the Adobe Flash Player!", "", MB_OK);
        return -1;
    }
    // The hook is given the control's file, so a control created without a known path goes without
    // it.
    if (!control_file.empty()) HookPrintDialogImport(control_file);
    ConnectControlEvents();

    HMENU system_menu = GetSystemMenu(hwnd(), FALSE);
    // Must be counted before the player adds entries of its own, since ApplySystemMenuOptions is
    // later given this number as the standard part of the menu.
    MainFrameFlags().standard_system_menu_count = system_menu ? GetMenuItemCount(system_menu) : 0;
    SetFocus(flash_.hwnd());

    long version = 0;
    IDispatch* dispatch = GetFlashDispatch();
    IShockwaveFlash* flash = nullptr;
    if (dispatch && SUCCEEDED(dispatch->QueryInterface(flash::kInterfaceId, reinterpret_cast<void**>(&flash)))) {
        FlashFlashVersion(flash, &version);
        flash->Release();
    }
    // The major version is in the high 16 bits, so 8.0 is 0x80000 and the first to pass, while
    // every 7.x is at most 0x7FFFF. If the interface query fails, version stays 0 and the answer
    // is false.
    g_external_interface = version > 0x7FFFF;

    SetOwnerDrawnMenus(hwnd(), true);
    return 0;
}

void CMainFrame::ConnectControlEvents()
{
    classlib::ComPtr<classlib::EventSink> sink =
        classlib::ComPtr<classlib::EventSink>::Adopt(new classlib::EventSink(flash::kEventsId));
    // Both handlers capture this, so the control must raise no events once the frame is gone.
    sink->On(flash::kEventFsCommand, [this](const classlib::EventArgs& args) {
        // The converted strings are kept in locals so that the pointers passed on stay valid for
        // the whole command.
        std::string command = classlib::WideToAnsi(args.text(0)), argument = classlib::WideToAnsi(args.text(1));
        OnFsCommand(command.c_str(), argument.c_str());
    });
    sink->On(flash::kEventFlashCall, [this](const classlib::EventArgs& args) { OnFlashCall(*this, args.bstr(0)); });
    flash_.site().ConnectEvents(sink.Get());
}

IDispatch* CMainFrame::GetFlashDispatch()
{
    // A failed query leaves the pointer null and is tried again on the next call. Callers borrow
    // the cached reference and must not release it; ReleaseFlash or the destructor does that.
    if (!flash_dispatch_) flash_.site().Query(IID_IDispatch, reinterpret_cast<void**>(&flash_dispatch_));
    return flash_dispatch_;
}

void CMainFrame::GetMovieStageSize(int* width, int* height) const
{
    *width = flash_.stageWidth();
    *height = flash_.stageHeight();
}

void CMainFrame::LoadStartMovie(const std::string& path)
{
    flash_.PutPlaying((ProjectSettingsRecord().behaviourFlags & 0x1) != 0);
    flash_.OpenMovie(path);
}

void CMainFrame::SetWindowShape(ScriptInterp* interp, const ScriptValue* args)
{
    SetWindowShapeSettings(interp->vm, args, ProjectSettingsRecord());
    // Posted and not sent, so the shape is applied when messages are next handled, not in the
    // middle of the script's call. Without a main window the settings are still stored.
    if (HWND main = GetMainHwnd()) PostMessageW(main, WM_APPLYSHAPE, 0, 0);
}

HINSTANCE GetAppInstanceHandle()
{
    return GetModuleHandleW(nullptr);
}

std::string CMainFrame::PopAsyncRun()
{
    // Taking the front of an empty deque is undefined, so an empty queue gives an empty name.
    if (async_runs_.empty()) return {};
    std::string name = std::move(async_runs_.front());
    async_runs_.pop_front();
    return name;
}

// --- Scripts ----------------------------------------------------------------

void CMainFrame::OnFsCommand(const char* command, const char* argument)
{
    // The frame passes itself as the FsCommandWindow, so window actions a command needs come back
    // through the private overrides, such as CloseMainWindow and DeferScriptQuit.
    DispatchFsCommand(scripts_, *this, ProjectSettingsRecord(), command, argument);
}

bool CMainFrame::RunInitializeScript()
{
    OnFsCommand("Zelph_Run", "Initialize");
    // Counts as yes unless the script leaves a boolean answer that says otherwise.
    bool answer = true;
    scripts_.ResultBoolean(&answer);
    return answer;
}

const ScriptValue* CMainFrame::RunScriptResource(const std::string& name)
{
    return scripts_.RunScriptResource(name);
}

void CMainFrame::ApplyWindowSettings()
{
    // Keep these three steps in the same order as in ReapplySettings, so a script's request and
    // the options sheet give the same window.
    const ProjectSettings& s = ProjectSettingsRecord();
    ApplyWindowStyles(hwnd(), s);
    ApplyWindowSizeAndPosition(hwnd(), s, classlib::WideToAnsi(flash_.GetMovie()));
    ApplyWindowShape(hwnd(), &flash_, s);
}

void CMainFrame::ExecProgram(const std::string& text)
{
    ::ExecProgram(hwnd(), text);
}

namespace {

ProgramSearch SystemProgramSearch()
{
    ProgramSearch search;
    search.fileExists = IsExistingFile;
    search.extractFromArchive = [](const std::string& path) { return ExtractFromArchive("", path); };
    search.programFolder = ProgramFolder();
    char folder[MAX_PATH] = {};
    // A folder that Windows cannot report, or a missing PATH, leaves its field as it was
    // constructed.
    if (GetSystemDirectoryA(folder, MAX_PATH)) search.systemFolder = folder;
    if (GetWindowsDirectoryA(folder, MAX_PATH)) search.windowsFolder = folder;
    if (const char* path = std::getenv("PATH")) search.pathVariable = path;
    return search;
}

}  // namespace

std::string FindProgramOnSystem(const std::string& name)
{
    return FindProgramFile(name, SystemProgramSearch());
}

void ExecProgram(HWND owner, const std::string& text)
{
    std::string program, arguments;
    SplitProgramArguments(program, text, arguments);
    std::string found = FindProgramOnSystem(program);
    if (found.empty()) return;
    // The program starts with the player's folder as its working folder, wherever it was found
    // itself.
    ShellExecuteA(owner, "Open", found.c_str(), arguments.empty() ? nullptr : arguments.c_str(),
                  ProgramFolder().c_str(), SW_SHOWNORMAL);
}

// --- Closing ----------------------------------------------------------------

void CMainFrame::ReleaseFlash()
{
    // The control is released before its window is destroyed. Clearing the cached pointer
    // afterwards keeps the destructor or a second call from releasing it again.
    flash_.ReleaseControl();
    flash_.DestroyWindow();
    if (flash_dispatch_) flash_dispatch_->Release();
    flash_dispatch_ = nullptr;
}

void CMainFrame::OnClose()
{
    if (ReentrancyCount() > 0) {
        // A script call is running: end a dialog it may have opened, and ask again later.
        HWND active = GetActiveWindow();
        if (active && active != hwnd()) PostMessageW(active, WM_COMMAND, IDCANCEL, 0);
        SetClosePending(true);
        // The message comes back here from whichever message loop runs next, including a dialog's
        // loop inside the script, and this repeats until the count reaches zero.
        PostMessageW(hwnd(), WM_CLOSE, 0, 0);
        return;
    }
    SetClosePending(false);
    // The quit command runs while the control and the window still exist, so scripts can use both.
    // Destroy comes last because its WM_DESTROY ends the message loop.
    OnFsCommand("Zelph_Quit", "");
    CloseTraceFile();
    HideTrayIcon();
    ReleaseFlash();
    Destroy();
}

void CMainFrame::DeferScriptQuit()
{
    // Setting a timer with the same id on the same window replaces the old one, so repeated quit
    // requests do not pile up.
    SetTimer(hwnd(), kScriptQuitTimer, kScriptQuitRetry, nullptr);
}

void CMainFrame::OnScriptQuitTimer()
{
    if (ReentrancyCount() > 0) return;  // still inside a call into scripts: ask again later
    // Stopped before the command runs: if the quit is deferred once more, the timer it sets must
    // survive.
    KillTimer(hwnd(), kScriptQuitTimer);
    OnFsCommand("Zelph_Quit", "");
}

void CMainFrame::OnEndSession(bool ending)
{
    // False means the session goes on after all, so nothing may be torn down.
    if (!ending) return;
    HideTrayIcon();
    // Unlike in OnClose, the control is already gone when Zelph_Quit runs below.
    ReleaseFlash();
    // The process ends after this message, so a quit cannot wait: while a
    // script call runs below us its interpreter is left as it is.
    if (ReentrancyCount() == 0) OnFsCommand("Zelph_Quit", "");
    CloseTraceFile();
    g_session_ending = true;
}

// --- Commands ---------------------------------------------------------------

void CMainFrame::OnSysCommand(UINT id)
{
    if (IsFlashContextCommand(int(id))) {
        // Sent to the control's window as if chosen from its own menu.
        SendMessageW(flash_.hwnd(), WM_COMMAND, id, 0);
    } else if (id == kSysCmdConfig) {
        if (ShowOptionsSheet(hwnd())) ReapplySettings();
    } else if (id == kSysCmdHelp) {
        PlayerWinHelp();
    } else if (id == kSysCmdAbout) {
        ShowAboutBox(hwnd());
    }
}

// After the options sheet: every setting again, in the order start-up applies them.
void CMainFrame::ReapplySettings()
{
    const ProjectSettings& s = ProjectSettingsRecord();
    ApplyWindowStyles(hwnd(), s);
    ApplyWindowSizeAndPosition(hwnd(), s, classlib::WideToAnsi(flash_.GetMovie()));
    ApplyWindowShape(hwnd(), &flash_, s);
    ReapplyKioskMode();
    ApplyTopMost(hwnd(), s.behaviourFlags, true);
    ApplySystemMenuOptions(hwnd(), s.contextMenu, StandardSystemMenuCount());
    ApplyMiscAppearance(hwnd(), s);
    ReapplySpeakerMute();
    // Measured after styles and size are in place, so later drags keep the ratio that the new
    // settings produced.
    aspect_ratio_ = GetClientAspectRatio(hwnd());
    ReapplyTrayIcon();
}

void CMainFrame::OnCommand(UINT id)
{
    // Without an interpreter a script menu command is dropped.
    if (IsScriptMenuCommand(id) && scripts_.interp()) {
        ScriptCallScope running;
        FireMenuCommand(scripts_.interp(), id);
    }
    if (id == kCmdFileOpen) OnFileOpen();
}

void CMainFrame::OnFileOpen()
{
    // File open works only after SetNoMovie(true), when the player has no movie of its own.
    if (!no_movie_) return;
    std::string path;
    if (!ShowOpenMovieDialog(hwnd(), path)) return;
    LoadStartMovie(path);
    ApplyWindowSizeAndPosition(hwnd(), ProjectSettingsRecord(), path);
    aspect_ratio_ = GetClientAspectRatio(hwnd());
}

void CMainFrame::OnInitMenuPopup(HMENU popup, bool system_menu)
{
    if (system_menu) return;  // the Flash Player sub-menu gets its marks from the control's host
    int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; i++) {
        UINT id = GetMenuItemID(popup, i);
        // GetMenuItemID gives -1 for an entry that opens a sub-menu, which has no command to
        // update.
        if (id == UINT(-1) || !IsScriptMenuCommand(id)) continue;
        if (!scripts_.interp()) return;  // none yet, or a handler ended it
        ScriptCallScope running;
        FireMenuUpdateItem(scripts_.interp(), id, popup);
    }
}

void CMainFrame::OnExitSizeMove()
{
    sizing_ = false;
    RECT after;
    GetWindowRect(hwnd(), &after);
    // A ratio of 0 means none has been measured yet, so the window keeps the size the user gave
    // it.
    if (!ProjectSettingsRecord().bKeepRatio || aspect_ratio_ == 0) return;
    RECT client;
    GetClientRect(hwnd(), &client);
    // The ratio is that of the client area while MoveWindow takes the outer rectangle, so the rule
    // needs both sizes, along with the rectangle saved at WM_ENTERSIZEMOVE.
    PixelRect r = KeepAspectRatio({size_start_.left, size_start_.top, size_start_.right, size_start_.bottom},
                                  {after.left, after.top, after.right, after.bottom}, client.right, client.bottom,
                                  aspect_ratio_);
    MoveWindow(hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// --- Messages ---------------------------------------------------------------

bool CMainFrame::PreTranslateMessage(MSG* msg)
{
    // TWAIN gets the first look at each message; one it has taken must not be translated or
    // dispatched again.
    if (TwainProcessMessage(msg)) return true;
    return classlib::Window::PreTranslateMessage(msg);
}

LRESULT CMainFrame::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_CREATE:
        return OnCreate();
    case WM_CLOSE:
    case WM_CLOSEREQUEST:
        OnClose();
        return 0;
    case WM_ENDSESSION:
        OnEndSession(wparam != 0);
        return DefaultHandling(msg, wparam, lparam);
    case WM_SYSCOMMAND:
        OnSysCommand(UINT(wparam));
        // The player's own entries have already run at this point, so kiosk mode holds back only
        // Windows' default handling.
        if (!KioskAllowsSystemCommand(UINT(wparam))) return 0;
        return DefaultHandling(msg, wparam, lparam);
    case WM_COPYDATA: {
        ScriptCallScope running;
        // The sender's data is valid only until this message returns, so whatever is needed later
        // has to be copied.
        return OnCopyData(*this, reinterpret_cast<HWND>(wparam), reinterpret_cast<const COPYDATASTRUCT*>(lparam));
    }
    case WM_ENTERSIZEMOVE:
        GetWindowRect(hwnd(), &size_start_);
        sizing_ = true;
        return DefaultHandling(msg, wparam, lparam);
    case WM_EXITSIZEMOVE:
        OnExitSizeMove();
        return DefaultHandling(msg, wparam, lparam);
    case WM_SIZE: {
        LRESULT result = DefaultHandling(msg, wparam, lparam);
        RECT client;
        GetClientRect(hwnd(), &client);
        if (status_bar_ && IsWindowVisible(status_bar_)) {
            // A shown status bar keeps its height at the bottom; the control gets the rest.
            SendMessageW(status_bar_, WM_SIZE, 0, 0);
            RECT bar;
            GetWindowRect(status_bar_, &bar);
            client.bottom -= bar.bottom - bar.top;
            // With a bar 22 high, a client 600 high leaves 578 for the control; one 10 high would
            // leave -12 and is held at 0.
            if (client.bottom < client.top) client.bottom = client.top;
        }
        // WM_SIZE can come while the control has no window, and resizeGuard lets other code hold
        // its size still.
        if (!FlashHostState().resizeGuard && flash_.hwnd()) flash_.site().Resize(client);
        return result;
    }
    case WM_ERASEBKGND:
        // Skipping the default erase avoids a flicker of background before the control draws over
        // the area.
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wparam));
        return DefaultHandling(msg, wparam, lparam);
    case WM_INITMENUPOPUP: {
        HMENU popup = reinterpret_cast<HMENU>(wparam);
        bool system_menu = HIWORD(lparam) != 0;
        OnInitMenuPopup(popup, system_menu);
        LRESULT result = DefaultHandling(msg, wparam, lparam);
        // Converted after the scripts have updated the items, so the drawn entries show their
        // latest state. The system menu keeps its standard drawing.
        ConvertMenuToOwnerDraw(hwnd(), popup, UsesOwnerDrawnMenus(hwnd()) && !system_menu, false);
        return result;
    }
    case WM_MEASUREITEM:
        if (reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->CtlType != ODT_MENU) return DefaultHandling(msg, wparam, lparam);
        MeasureMenuItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
        return TRUE;
    case WM_DRAWITEM:
        if (reinterpret_cast<DRAWITEMSTRUCT*>(lparam)->CtlType != ODT_MENU) return DefaultHandling(msg, wparam, lparam);
        DrawMenuItem(reinterpret_cast<DRAWITEMSTRUCT*>(lparam), hwnd());
        return TRUE;
    case WM_MENUCHAR:
        // Windows cannot match access keys in owner-drawn items, so the search is done here.
        if (IsOwnerDrawnPopup(reinterpret_cast<HMENU>(lparam)))
            return FindMenuMnemonic(reinterpret_cast<HMENU>(lparam), wchar_t(LOWORD(wparam)), HIWORD(wparam));
        return DefaultHandling(msg, wparam, lparam);
    case WM_SETSCALEMODE: {
        int mode;
        // Settings bits that give no scale mode leave the control's current one alone.
        if (ScaleModeFromSettingsBits(uint32_t(lparam), &mode)) flash_.PutScaleMode(mode);
        return 0;
    }
    case WM_SETBGCOLOR:
        if (lparam & 0x1) flash_.PutBackgroundColor(long(ColorRefToFlashColor(ProjectSettingsRecord().backgroundColor)));
        return 0;
    case WM_TRAYNOTIFY:
        if (wparam == kTrayIconId) OnTrayNotify(lparam);
        return 0;
    case WM_APPLYSHAPE:
        ApplyWindowShape(hwnd(), &flash_, ProjectSettingsRecord());
        return 0;
    case WM_TIMER:
        if (wparam != kScriptQuitTimer) return DefaultHandling(msg, wparam, lparam);
        OnScriptQuitTimer();
        return 0;
    case kMixerControlChange:
        Sound_OnMixerControlChange(wparam, lparam);
        return 0;
    case WM_DESTROY:
        // Only the main window ends the program, and its handle is cleared first so that later
        // lookups find none.
        if (GetMainHwnd() == hwnd()) {
            SetMainHwnd(nullptr);
            PostQuitMessage(0);
        }
        return DefaultHandling(msg, wparam, lparam);
    default:
        return DefaultHandling(msg, wparam, lparam);
    }
}
