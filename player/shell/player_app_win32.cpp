/*
 * Starts the player, runs its message loop and takes it down again. Run calls InitInstance, which
 * first deals with the two install switches and then brings up sockets, OLE, identity, settings
 * and the frame window, later steps reading what earlier ones stored. Between messages OnIdle
 * hands queued script runs to the frame. ExitInstance follows a failed start as well as a finished
 * loop, so it has to cope with a half-built state. The printer handles are outside that path: the
 * application object owns them until its destructor.
 */
#include "player_app.h"

#include <winsock2.h>
#include <mmsystem.h>
#include <commdlg.h>

#include <cstring>

#include "app_archive.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/script_hooks_win32.h"
#include "player/classes/class_registration.h"
#include "kiosk_mode_win32.h"
#include "movie_list.h"
#include "player_exceptions.h"
#include "player_paths.h"
#include "player_scripts.h"
#include "player_state.h"
#include "project_resources.h"
#include "shell_services.h"
#include "window.h"
#include "window_options.h"
#include "work_folder.h"

namespace {

constexpr wchar_t kOwnerClass[] = L"QvPlayerOwner";
constexpr wchar_t kFrameClass[] = L"QvPlayerFrame";
constexpr int kAppIcon = 128, kTrayIconAlternative = 198, kAccelerators = 128;

// Built on the first call and shared by address, so the install script and the frame work with the
// same list for the life of the process.
const ClassRegistrarList* PlayerRegistrars()
{
    static const ClassRegistrarList list = player_class_registrars();
    return &list;
}

bool EqualIgnoringCase(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

// The application's name: the program file's title.
std::string AppName()
{
    return GetPathTitle(OwnExecutablePath());
}

}  // namespace

namespace {
CPlayerApp* g_app = nullptr;
}  // namespace

CPlayerApp::CPlayerApp() { g_app = this; }

CPlayerApp::~CPlayerApp()
{
    if (printerDevMode) GlobalFree(printerDevMode);
    if (printerDevNames) GlobalFree(printerDevNames);
    if (g_app == this) g_app = nullptr;
}

CPlayerApp* CPlayerApp::Instance() { return g_app; }

// Takes ownership of both handles. An old handle is freed only when it differs from the new one,
// so passing the current handle again keeps it valid. Without an application object nothing is
// taken and the handles stay with the caller.
void SetAppPrinterHandles(HGLOBAL devmode, HGLOBAL devnames)
{
    CPlayerApp* app = CPlayerApp::Instance();
    if (!app) return;
    if (app->printerDevMode && app->printerDevMode != devmode) GlobalFree(app->printerDevMode);
    if (app->printerDevNames && app->printerDevNames != devnames) GlobalFree(app->printerDevNames);
    app->printerDevMode = devmode;
    app->printerDevNames = devnames;
}

// Asks Windows for the default printer once, without showing a dialog, and keeps the handles for
// later calls. While device names are held, the answer comes from the stored DEVMODE, so a printer
// set through SetAppPrinterHandles takes precedence over the system default.
bool GetDefaultPrinterName(std::string& name)
{
    CPlayerApp* app = CPlayerApp::Instance();
    if (!app) return false;
    if (!app->printerDevNames) {
        PRINTDLGA request = {};
        request.lStructSize = sizeof request;  // 66 bytes
        request.Flags = PD_RETURNDEFAULT;
        if (!PrintDlgA(&request)) return false;
        SetAppPrinterHandles(request.hDevMode, request.hDevNames);
    }
    if (!app->printerDevMode) return false;
    auto* mode = static_cast<const DEVMODEA*>(GlobalLock(app->printerDevMode));
    if (!mode) return false;
    // The name field has a fixed size and may be filled without a terminator, so the length is
    // bounded by the field.
    name.assign(reinterpret_cast<const char*>(mode->dmDeviceName),
                strnlen(reinterpret_cast<const char*>(mode->dmDeviceName), sizeof mode->dmDeviceName));
    GlobalUnlock(app->printerDevMode);
    return true;
}

// The result tells whether a switch was recognized, not whether the script succeeded: 1 makes
// InitInstance stop before any window exists. Sockets and OLE are started and ended here because
// ExitInstance only undoes what InitInstance recorded in its own flags.
int CPlayerApp::RunInstallScript(int argc, char** argv)
{
    if (argc < 2) return 0;
    const char* script = nullptr;
    if (EqualIgnoringCase(argv[1], "/AfterInstall"))
        script = "AfterInstall";
    else if (EqualIgnoringCase(argv[1], "/BeforeUninst"))
        script = "BeforeUninst";
    if (!script) return 0;
    WSADATA wsa;
    bool sockets = WSAStartup(0x0101, &wsa) == 0;
    HRESULT ole = OleInitialize(nullptr);
    RunScriptOnce(resources_, script, PlayerRegistrars());
    if (SUCCEEDED(ole)) OleUninitialize();
    if (sockets) WSACleanup();
    return 1;
}

// An icon file that is not named or cannot be loaded falls back to the program's own icon
// resource.
HICON CPlayerApp::LoadWindowIcon()
{
    const std::string& icon_file = ProjectMovieList().iconFile;
    if (!icon_file.empty()) {
        if (HANDLE icon = LoadImageA(nullptr, icon_file.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE))
            return static_cast<HICON>(icon);
    }
    return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIcon));
}

// The window is never shown; it serves as the owner of the frame. A class that is already
// registered counts as success.
bool CPlayerApp::CreateHiddenOwner(HICON icon)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = icon;
    wc.lpszClassName = kOwnerClass;
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    hidden_owner_ = CreateWindowExW(0, kOwnerClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    return hidden_owner_ != nullptr;
}

// A path supplied by CallOnGetMovie wins; otherwise the project's start movie is extracted from
// the archive.
std::string CPlayerApp::GetStartMoviePath()
{
    std::string path;
    if (CallOnGetMovie(path)) return path;
    return ExtractFromArchive("", ProjectMovieList().startMovie);
}

BOOL CPlayerApp::InitInstance(int argc, char** argv)
{
    // Comes before all other set-up, so an install run creates no temporary folder and no windows.
    installRunDone_ = RunInstallScript(argc, argv);
    if (installRunDone_) return FALSE;

    InstallMenuHook();
    WSADATA wsa;
    if (WSAStartup(0x0101, &wsa) != 0) {
        MessageBoxA(nullptr, "Failed to initialize the WIndows Socket!", "", MB_OK);
        return FALSE;
    }
    sockets_started_ = true;
    // A failure here does not stop the start. The flag keeps OleUninitialize paired with a
    // successful call.
    ole_started_ = SUCCEEDED(OleInitialize(nullptr));  // control containment
    RegisterHyperlinkClass();

    if (!ReadIdentityResource(resources_, AppName(), identity_)) {
        MessageBoxA(nullptr, "Invalid application data", "", MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    registryText_ = identity_.registry_text;
    SetApplicationProfile(identity_.registry_key, identity_.profile_name);  // the profile host classes read and write

    std::string temp_base;
    if (!GetTempDirectory(temp_base)) {
        // Everything the player unpacks goes below that folder; the current
        // folder is never used in its place.
        MessageBoxA(nullptr, "No folder for temporary files: set TMP or TEMP to an existing folder.", "",
                    MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    ProjectSettings& s = ProjectSettingsRecord();
    MovieList& m = ProjectMovieList();
    try {
        // The folder must exist before the region masks are loaded, since they are given its path.
        CreateTempFolder();
        // The shared record goes back to its defaults first, so a value the loader does not set
        // cannot be left over from earlier use.
        s = ProjectSettings();
        FreeMovieList(m);
        RegistryProfile profile(identity_.registry_key, identity_.profile_name);
        LoadStartupSettings(resources_, profile, s);
        LoadRegionMasks(resources_, GetTempFolderPath(), ProjectMaskFiles());
        if (m.startMovie.empty()) LoadMovieList(resources_, m);
    } catch (const CKavBaseException& e) {
        ReportException(e);  // no main window yet: nothing is shown
        return FALSE;
    }
    // A copy, so that the no-movie flag and the branch further down decide alike even if the
    // initialize script changes the list.
    const std::string start_movie = m.startMovie;

    HICON icon = LoadWindowIcon();
    if (!CreateHiddenOwner(icon)) return FALSE;
    if (!classlib::Window::RegisterClassNamed(kFrameClass, 0, icon, nullptr, nullptr)) return FALSE;
    frame_ = std::make_unique<CMainFrame>(resources_, PlayerRegistrars());
    // An owned window normally gets no taskbar button; WS_EX_APPWINDOW gives the frame one.
    if (!frame_->CreateFrame(kFrameClass, hidden_owner_, WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW)) {
        frame_.reset();
        return FALSE;
    }
    HWND main = frame_->hwnd();
    SetMainAccelerators(LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAccelerators)));
    SetReportWindow(main);
    if (start_movie.empty()) frame_->SetNoMovie(true);

    // Runs before the settings are applied: s refers to the shared record, so what the script
    // writes there is what the calls below use. A false result ends the start, and Run then
    // destroys the frame.
    if (!frame_->RunInitializeScript()) return FALSE;

    ApplyStartupSpeakerMute(s.soundHelpFlags & 0x100);
    ApplySystemMenuOptions(main, s.contextMenu, CMainFrame::StandardSystemMenuCount());
    StartKioskMode(s.kioskFlags);

    // Bit 0x1000 asks for the tray icon and bit 0x2 picks its image: 0x1002 gives resource 128,
    // 0x1000 alone gives 198.
    if (s.behaviourFlags & 0x1000) {
        int id = (s.behaviourFlags & 0x2) ? kAppIcon : kTrayIconAlternative;
        if (HANDLE tray = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0)) {
            char caption[256] = {};
            GetWindowTextA(main, caption, sizeof caption);
            ShowTrayIcon(static_cast<HICON>(tray), caption);
        }
    }

    if (!start_movie.empty()) {
        std::string path = GetStartMoviePath();
        frame_->LoadStartMovie(path);
        ApplyWindowStyles(main, s);
        ApplyWindowSizeAndPosition(main, s, path);
        if (s.windowShape == 2) ApplyWindowShape(main, &frame_->GetFlashWnd(), s);
    } else {
        ApplyWindowStyles(main, s);
        ShowWindow(main, SW_SHOW);
    }

    // Measured only now, because the styles and size applied above determine the client area.
    frame_->SetAspectRatio(GetClientAspectRatio(main));
    ApplyTopMost(main, s.behaviourFlags, true);
    ApplyMiscAppearance(main, s);
    UpdateWindow(main);
    return TRUE;
}

// Runs one queued script per call, so window messages are handled between two runs. A true result
// asks for another idle call.
BOOL CPlayerApp::OnIdle(long)
{
    CMainFrame* frame = CMainFrame::Instance();
    if (frame && frame->HasAsyncRuns()) {
        std::string name = frame->PopAsyncRun();
        frame->OnFsCommand("Zelph_Run", name.c_str());
    }
    // Fetched again because the command may have closed the frame; the earlier pointer must not be
    // used after it.
    frame = CMainFrame::Instance();
    return frame && frame->HasAsyncRuns();
}

// After an install run the whole first block is skipped, as none of it was set up. The frame goes
// before the settings, the movie list and the temporary folder, so it is gone when the data and
// files it may use are released.
int CPlayerApp::ExitInstance()
{
    if (!installRunDone_) {
        RemoveMenuHook();
        EndKioskMode();
        RestoreSpeakerMute();
        frame_.reset();  // the cache and the interpreter go with the frame
        FreeProjectSettings(ProjectSettingsRecord());
        FreeMovieList(ProjectMovieList());
        ProjectMaskFiles().clear();
        FreeHtmlHelp();
        RemoveTempFolder();
        // Destroying an owner also destroys the windows it owns, so this follows the frame's
        // release. It is left out while the session is ending.
        if (hidden_owner_ && IsWindow(hidden_owner_) && !CMainFrame::IsSessionEnding()) DestroyWindow(hidden_owner_);
        hidden_owner_ = nullptr;
    }
    if (ole_started_) OleUninitialize();
    if (sockets_started_) WSACleanup();
    ole_started_ = sockets_started_ = false;
    return 0;
}

// A failed start can leave a frame window behind, for example when the initialize script returns
// false; it is destroyed before ExitInstance deletes its object. ExitInstance returns 0, so a
// nonzero code can only come from the message loop.
int CPlayerApp::Run(int argc, char** argv)
{
    int code = 0;
    if (InitInstance(argc, argv)) code = classlib::RunMessageLoopWithIdle([this](long n) { return OnIdle(n) != 0; });
    else if (frame_ && frame_->hwnd()) frame_->Destroy();
    int exit_code = ExitInstance();
    return code ? code : exit_code;
}
