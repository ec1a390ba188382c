/*
 * Hosts the Flash ActiveX control inside two window classes. Creation goes through host_, which
 * makes the control; TakeOver then attaches to the control's window and asks for its interface,
 * undoing everything when a step fails. In CShockwaveFlash, OnMessage sends input through the
 * project's filters, runs the menu commands and paints, with a CLayeredPainter added in
 * transparent mode, before passing messages on to the control. Cursor, zoom step, saved window
 * rectangle and paint and resize guards sit in the one FlashHostState record, so instances share
 * them. CSWF is the plain variant, which only releases its interface on destruction.
 */
#include "flash_host_window.h"

#include <cstdlib>
#include <cwchar>
#include <utility>

#include "flash_context_commands.h"
#include "flash_control_interface.h"
#include "frame_rules.h"
#include "layered_painter.h"
#include "movie_files.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/script_hooks_win32.h"
#include "player_state.h"
#include "window_options.h"

// The record is built on the first call and lives until the program exits. A guard flag set
// through one window therefore also acts on the others.
FlashHostGlobals& FlashHostState()
{
    static FlashHostGlobals state;
    return state;
}

namespace {

// Text out of the wrappers: a heap copy or nothing.
std::wstring TakeText(wchar_t* text)
{
    // A wrapper that failed or had no control leaves the pointer null, which becomes an empty
    // string; free accepts null, so no second test is needed.
    std::wstring s = text ? text : L"";
    std::free(text);
    return s;
}

// The context commands' view of the control.
class ControlCommands : public FlashCommandTarget {
public:
    // Holds only a reference, so an instance must not outlive its window. OnCommand and
    // UpdateControlMenu build one on the stack for a single call.
    explicit ControlCommands(CShockwaveFlash& host) : host_(host) {}
    bool GetPlaying() override { return host_.GetPlaying(); }
    void Play() override { host_.Play(); }
    void Stop() override { host_.Stop(); }
    void Back() override { host_.Back(); }
    void Forward() override { host_.Forward(); }
    void Rewind() override { host_.Rewind(); }
    void Zoom(int factor) override { host_.Zoom(factor); }
    int GetScaleMode() override { return host_.GetScaleMode(); }
    void SetScaleMode(int mode) override { host_.PutScaleMode(mode); }
    bool GetLoop() override { return host_.GetLoop(); }
    void SetLoop(bool loop) override { host_.PutLoop(loop); }
    std::u16string GetQuality2() override { return ToU16(host_.GetQuality2()); }
    void SetQuality2(const std::u16string& quality) override
    {
        // Copies unit by unit. wchar_t has 16 bits on Windows, as char16_t has, so surrogate pairs
        // pass through unchanged; ToU16 relies on the same fact.
        host_.PutQuality2(std::wstring(quality.begin(), quality.end()));
    }
    std::u16string GetMovie() override { return ToU16(host_.GetMovie()); }

private:
    static std::u16string ToU16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }
    CShockwaveFlash& host_;
};

// The result is a counted reference that the caller owns and must release once, or null when the
// control doesn't offer the interface.
IShockwaveFlash* QueryFlash(const classlib::ControlHost& host)
{
    IShockwaveFlash* flash = nullptr;
    if (FAILED(host.Query(flash::kInterfaceId, reinterpret_cast<void**>(&flash)))) return nullptr;
    return flash;
}

}  // namespace

// --- CShockwaveFlash: creation and lifetime ---------------------------------

CShockwaveFlash::CShockwaveFlash() = default;

CShockwaveFlash::~CShockwaveFlash()
{
    DestroyWindow();
}

// The tests run left to right and stop at the first failure: the window must exist before Attach,
// and the interface is asked for last. The cleanup can run after a failure at any of these points,
// so callers get either a complete window or FALSE with the host destroyed.
BOOL CShockwaveFlash::TakeOver(HRESULT created)
{
    if (FAILED(created) || !host_.window() || !Attach(host_.window()) || !QueryControlDispatch()) {
        Detach();
        host_.Destroy();
        ReleaseInterface();
        return FALSE;
    }
    // Shapes 1 and 3 start in transparent mode; 0 and 2, the mask file shape, start opaque. The
    // handler is called directly instead of by a message, so the mode is settled before TakeOver
    // returns.
    uint32_t shape = ProjectSettingsRecord().windowShape;
    OnSetTransparent(shape == 1 || shape == 3 ? 1 : 0);
    return TRUE;
}

BOOL CShockwaveFlash::CreateFlashControl(const wchar_t*, DWORD, const RECT& rect, HWND parent, UINT id)
{
    return TakeOver(host_.CreateByClassId(flash::kClassId, {parent, rect, id}));
}

BOOL CShockwaveFlash::CreateFlashControlFromDll(const wchar_t* control_path, const wchar_t*, DWORD, const RECT& rect,
                                                HWND parent, UINT id)
{
    return TakeOver(host_.CreateFromFile(control_path, flash::kClassId, {parent, rect, id}));
}

// Goes past TakeOver: it makes the control and fetches the interface, but neither calls Attach nor
// applies the project's window shape.
BOOL CShockwaveFlash::Create(const wchar_t*, DWORD, const RECT& rect, HWND parent, UINT id)
{
    if (FAILED(host_.CreateByClassId(flash::kClassId, {parent, rect, id}))) return FALSE;
    return QueryControlDispatch() ? TRUE : FALSE;
}

// The old reference is dropped first, so calling this again neither leaks it nor leaves control_
// pointing at an earlier control.
bool CShockwaveFlash::QueryControlDispatch()
{
    ReleaseInterface();
    control_ = QueryFlash(host_);
    return control_ != nullptr;
}

// Clearing the pointer makes repeated calls harmless. That matters because destroying the host can
// bring WM_DESTROY, whose handler calls this again.
void CShockwaveFlash::ReleaseInterface()
{
    if (control_) control_->Release();
    control_ = nullptr;
}

void CShockwaveFlash::ReleaseControl()
{
    ReleaseInterface();
    host_.Destroy();  // deactivating the control destroys its window
}

// The interface and the painter go before the host, while the control's window still exists. A
// later call, such as the one from the destructor, finds the pointers empty and the handles null
// and skips them.
void CShockwaveFlash::DestroyWindow()
{
    ReleaseInterface();
    painter_.reset();
    FlashHostGlobals& g = FlashHostState();
    // The exchange empties the shared handle before the cursor is destroyed, so WM_SETCURSOR can't
    // pick up a dead one. The cursor is shared, so this removes it for other windows too.
    if (g.customCursor) DestroyCursor(std::exchange(g.customCursor, nullptr));
    SetControlRegion(nullptr);
    host_.Destroy();  // deactivation destroys the control's window
    if (hwnd()) Destroy();
}

// Takes ownership of region and deletes the one held before. Passing the handle already held keeps
// it alive, and null just frees the old one.
void CShockwaveFlash::SetControlRegion(HRGN region)
{
    if (control_region_ && control_region_ != region) DeleteObject(control_region_);
    control_region_ = region;
}

void CShockwaveFlash::OpenMovie(const std::string& path)
{
    // A missing control or a refused movie leaves the old stage size in place and fires no event.
    if (!control_ || !FlashSetMovieA(control_, path.c_str())) return;
    MovieInfo info;
    ReadMovieInfo(path, info);
    // MapMovieRect needs the stage size, so it is stored before FireOnMovieLoaded lets handlers
    // run.
    stage_width_ = info.right - info.left;
    stage_height_ = info.bottom - info.top;
    FireOnMovieLoaded(path);
}

// --- Reading the movie ------------------------------------------------------

int CShockwaveFlash::GetVariableTwips(const wchar_t* name)
{
    wchar_t* text = nullptr;
    // A missing control or an unreadable variable gives 0, which the caller can't tell from a real
    // coordinate of 0.
    if (!control_ || !FlashGetVariable(control_, name, &text)) return 0;
    std::wstring value = TakeText(text);
    return TwipsFromMovieText(value.c_str());
}

// Returns false only when no sprite path is set. Unreadable edges come back as 0 with a true
// result, so the rectangle can be empty.
bool CShockwaveFlash::GetSpriteBounds(PixelRect* twips)
{
    std::string path = DesktopToySpritePath();
    if (path.empty()) return false;
    std::string frame = DesktopToySpriteInfoFrame();
    if (!frame.empty()) {
        FlashHostGlobals& g = FlashHostState();
        // The called frame may cause a paint, and OnPaint itself calls this method. While the flag
        // is set OnPaint returns at once, which stops that recursion.
        g.paintSuspended = true;
        TCallLabel(L"_root", std::wstring(frame.begin(), frame.end()).c_str());
        g.paintSuspended = false;
    }
    std::wstring base(path.begin(), path.end());
    // The edges are read as movie variables below the sprite's path: for a path "_root.a" the
    // first one is "_root.a.xMin".
    twips->left = GetVariableTwips((base + L".xMin").c_str());
    twips->top = GetVariableTwips((base + L".yMin").c_str());
    twips->right = GetVariableTwips((base + L".xMax").c_str());
    twips->bottom = GetVariableTwips((base + L".yMax").c_str());
    return true;
}

bool CShockwaveFlash::MapMovieRect(const PixelRect& twips, PixelRect* client)
{
    // A client rectangle starts at 0,0, so right and bottom serve as its width and height. Without
    // a window both stay 0.
    RECT r = {0, 0, 0, 0};
    if (hwnd()) GetClientRect(hwnd(), &r);
    return MapMovieRectToClient(twips, stage_width_, stage_height_, r.right, r.bottom, GetScaleMode(), client);
}

// --- Forwarders -------------------------------------------------------------

bool CShockwaveFlash::GetPlaying()
{
    // This preset is the answer when there is no control; the other getters follow the same
    // pattern, giving scale mode 0, no loop or an empty text. The setters and commands then do
    // nothing.
    int playing = 0;
    if (control_) FlashGetPlaying(control_, &playing);
    return playing != 0;
}
void CShockwaveFlash::PutPlaying(bool playing)
{
    if (control_) FlashSetPlaying(control_, playing);
}
int CShockwaveFlash::GetScaleMode()
{
    int mode = 0;
    if (control_) FlashGetScaleMode(control_, &mode);
    return mode;
}
void CShockwaveFlash::PutScaleMode(int mode)
{
    if (control_) FlashSetScaleMode(control_, mode);
}
void CShockwaveFlash::PutBackgroundColor(long rgb)
{
    if (control_) FlashSetBackgroundColor(control_, rgb);
}
bool CShockwaveFlash::GetLoop()
{
    int loop = 0;
    if (control_) FlashGetLoop(control_, &loop);
    return loop != 0;
}
void CShockwaveFlash::PutLoop(bool loop)
{
    if (control_) FlashSetLoop(control_, loop);
}
void CShockwaveFlash::Zoom(int factor)
{
    if (control_) FlashZoom(control_, factor);
}
void CShockwaveFlash::Play()
{
    if (control_) FlashPlay(control_);
}
void CShockwaveFlash::Stop()
{
    if (control_) FlashStop(control_);
}
void CShockwaveFlash::Back()
{
    if (control_) FlashBack(control_);
}
void CShockwaveFlash::Forward()
{
    if (control_) FlashForward(control_);
}
void CShockwaveFlash::Rewind()
{
    if (control_) FlashRewind(control_);
}
std::wstring CShockwaveFlash::GetMovie()
{
    wchar_t* text = nullptr;
    if (control_) FlashGetMovie(control_, &text);
    return TakeText(text);
}
std::wstring CShockwaveFlash::GetQuality2()
{
    wchar_t* text = nullptr;
    if (control_) FlashGetQuality2(control_, &text);
    return TakeText(text);
}
void CShockwaveFlash::PutQuality2(const std::wstring& quality)
{
    if (control_) FlashSetQuality2(control_, quality.c_str());
}
void CShockwaveFlash::TCallLabel(const wchar_t* target, const wchar_t* label)
{
    if (control_) FlashTCallLabel(control_, target, label);
}

// --- Messages ---------------------------------------------------------------

bool CShockwaveFlash::PreTranslateMessage(MSG* msg)
{
    // Only keyboard messages are tried against the accelerators. The translated command is sent to
    // this window, not to the main one, so it arrives in OnCommand. The menu accelerators come
    // second, and what neither takes goes to the base class.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
        HACCEL table = GetMainAccelerators();
        if (table && GetMainHwnd() && TranslateAcceleratorW(hwnd(), table, msg)) return true;
        if (TranslateMenuAccelerators(msg)) return true;
    }
    return classlib::Window::PreTranslateMessage(msg);
}

LRESULT CShockwaveFlash::OnMouse(UINT msg, WPARAM wparam, LPARAM lparam)
{
    HWND main = GetMainHwnd();
    // The casts to short keep the sign, since positions left of or above the client area are
    // negative: a low word of 0xFFFB is -5, not 65531.
    const int x = short(LOWORD(lparam)), y = short(HIWORD(lparam));
    // True lets the message through to the control. Without a main window nothing is filtered.
    // Each path below calls it exactly once, so the filter sees a message only once.
    auto filter = [&] {
        return !main || FilterMouseMessage(main, this, ProjectSettingsRecord(), msg, wparam, x, y) != 0;
    };
    switch (msg) {
    case WM_LBUTTONDOWN: {
        bool allowed = filter();
        // A press the filter rejects leaves the drag disarmed. An allowed one arms it, unless
        // dragPending is set, and still reaches the control.
        drag_armed_ = 0;
        if (!allowed) return 0;
        if (!dragPending) drag_armed_ = 1;
        return DefaultHandling(msg, wparam, lparam);
    }
    case WM_MOUSEMOVE: {
        bool allowed = filter();
        if (drag_armed_) {
            if (!allowed) return 0;
            // For a move, wparam holds the buttons and modifier keys that are down. The flag is
            // cleared before BeginMovieDrag, so one press starts at most one drag.
            if (wparam != 0) {
                drag_armed_ = 0;
                BeginMovieDrag();
            }
        }
        return allowed ? DefaultHandling(msg, wparam, lparam) : 0;
    }
    default:  // double clicks and the right button
        return filter() ? DefaultHandling(msg, wparam, lparam) : 0;
    }
}

LRESULT CShockwaveFlash::OnKey(UINT msg, WPARAM wparam, LPARAM lparam)
{
    // The menu key becomes a context menu request sent to this window and doesn't pass the key
    // filter.
    if (msg == WM_KEYDOWN && wparam == VK_APPS) return SendMessageW(hwnd(), WM_CONTEXTMENU, 0, 0);
    if (!FilterKeyMessage(nullptr, this, ProjectSettingsRecord(), msg, wparam)) return 0;
    return DefaultHandling(msg, wparam, lparam);
}

BOOL CShockwaveFlash::OnCommand(UINT id, LPARAM lparam)
{
    ControlCommands commands(*this);
    // Runs first, so the player's commands take priority; an id it doesn't know falls through to
    // the control.
    if (RunFlashContextCommand(int(id), commands, FlashHostState().zoomStep)) return TRUE;
    return BOOL(DefaultHandling(WM_COMMAND, id, lparam));  // the control's own commands
}

void CShockwaveFlash::UpdateControlMenu(HMENU popup, UINT index)
{
    if (!popup) return;
    // With index 0xFFFF the popup is accepted unchecked. Otherwise it must be the submenu at that
    // position of the main window's system menu; other popups are left alone, since their items
    // may share these ids.
    if (index != 0xFFFF) {
        HWND main = GetMainHwnd();
        HMENU system = main ? GetSystemMenu(main, FALSE) : nullptr;
        if (!system || GetSubMenu(system, int(index)) != popup) return;
    }
    ControlCommands commands(*this);
    ControlMenuState state = ComputeControlMenuState(commands, FlashHostState().zoomStep);
    auto check = [popup](UINT id, bool on) { CheckMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
    EnableMenuItem(popup, kCmdZoomOut, MF_BYCOMMAND | (state.zoomOutEnabled ? MF_ENABLED : MF_GRAYED));
    // A negative state means there is no answer for this item, so its present check mark stays.
    if (state.showAllChecked >= 0) check(kCmdShowAll, state.showAllChecked != 0);
    if (state.fullSizeChecked >= 0) check(kCmdFullSize, state.fullSizeChecked != 0);
    check(kCmdQualityLow, state.lowChecked);
    check(kCmdQualityMedium, state.mediumChecked);
    check(kCmdQualityHigh, state.highChecked);
    check(kCmdPlay, state.playChecked);
    check(kCmdLoop, state.loopChecked);
}

// Repeating the current mode does nothing. Switching on only records the mode, since OnPaint makes
// the painter when it is needed; switching off has to undo what the painter did.
LRESULT CShockwaveFlash::OnSetTransparent(WPARAM on)
{
    if (int(on) == transparent_mode_) return 0;
    transparent_mode_ = int(on);
    if (on) return 0;  // the next paint makes the painter
    // Only a painter of this transparent period saved the window's rectangle
    // and drew the control on black and white; without one nothing changed.
    if (!painter_) return 0;
    FlashHostGlobals& g = FlashHostState();
    HWND main = GetMainHwnd();
    RECT current;
    if (main && GetWindowRect(main, &current) && !EqualRect(&current, &g.savedMainWindowRect)) {
        // SetWindowPos sends WM_SIZE before it returns. The guard keeps that message from resizing
        // a painter that is about to be dropped, and is lifted once both windows have their sizes.
        g.resizeGuard = true;
        const RECT& saved = g.savedMainWindowRect;
        SetWindowPos(main, nullptr, saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top,
                     SWP_NOZORDER | SWP_SHOWWINDOW);
        RECT client;
        GetClientRect(main, &client);
        if (hwnd())
            SetWindowPos(hwnd(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_SHOWWINDOW);
        g.resizeGuard = false;
    }
    painter_.reset();
    // The background the painting replaced: the project's colour when it has
    // one, else the movie's own.
    const ProjectSettings& s = ProjectSettingsRecord();
    // The lowest flag bit tells whether the project has its own colour. It is stored as a
    // COLORREF, so red and blue must be swapped for the control.
    PutBackgroundColor((s.soundHelpFlags & 0x1) ? long(ColorRefToFlashColor(s.backgroundColor)) : -1);
    return 0;
}

LRESULT CShockwaveFlash::OnPaint()
{
    if (FlashHostState().paintSuspended) return 0;
    if (transparent_mode_) {
        // Made at the first transparent paint and kept until the mode is switched off or the
        // window goes.
        if (!painter_) painter_ = std::make_unique<CLayeredPainter>(GetMainHwnd(), hwnd());
        PixelRect bounds, mapped;
        RECT sprite;
        bool has_sprite = GetSpriteBounds(&bounds) && MapMovieRect(bounds, &mapped);
        // Filled only when the sprite has a path and its bounds could be mapped; otherwise the
        // painter gets null and sprite is never read.
        if (has_sprite) sprite = {mapped.left, mapped.top, mapped.right, mapped.bottom};
        RECT update;
        // Must come before BeginPaint, which validates the window and so empties the update
        // region.
        bool has_update = GetUpdateRect(hwnd(), &update, FALSE) != 0;
        painter_->Paint(control_, has_update ? &update : nullptr, has_sprite ? &sprite : nullptr);
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    // The default painting also runs in transparent mode, after the painter. The device context
    // travels in wparam, so the control draws into the one BeginPaint supplied.
    LRESULT result = DefaultHandling(WM_PAINT, WPARAM(dc), 0);
    EndPaint(hwnd(), &ps);
    return result;
}

LRESULT CShockwaveFlash::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        return OnMouse(msg, wparam, lparam);
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        return OnKey(msg, wparam, lparam);
    case WM_COMMAND:
        return OnCommand(LOWORD(wparam), lparam);
    case WM_INITMENUPOPUP: {
        // The control prepares its menu first; the other way round it could overwrite the marks
        // set by UpdateControlMenu.
        LRESULT result = DefaultHandling(msg, wparam, lparam);
        UpdateControlMenu(reinterpret_cast<HMENU>(wparam), LOWORD(lparam));
        return result;
    }
    case WM_DESTROY:
        // Covers a window destroyed from outside, for instance together with its parent, where
        // DestroyWindow hasn't run. Painter and interface are gone before the control handles the
        // message.
        painter_.reset();
        ReleaseInterface();
        return DefaultHandling(msg, wparam, lparam);
    case WM_PAINT:
        return OnPaint();
    case WM_SIZE:
        // Only a live painter in transparent mode has something to resize; the guard is set while
        // OnSetTransparent restores the saved size.
        if (!FlashHostState().resizeGuard && transparent_mode_ && painter_) painter_->Resize();
        return DefaultHandling(msg, wparam, lparam);
    case WM_SETCURSOR:
        if (HCURSOR cursor = FlashHostState().customCursor) {
            SetCursor(cursor);
            // TRUE ends the processing, so the control doesn't put its own cursor back.
            return TRUE;
        }
        return DefaultHandling(msg, wparam, lparam);
    case WM_SETTRANSPARENT:
        return OnSetTransparent(wparam);
    default:
        return DefaultHandling(msg, wparam, lparam);
    }
}

// --- CSWF -------------------------------------------------------------------

CSWF::~CSWF()
{
    if (control_) control_->Release();
    control_ = nullptr;
    Detach();
    host_.Destroy();
}

BOOL CSWF::TakeOver(HRESULT created)
{
    // The interface is assigned by the last test, so when that one fails control_ is null and only
    // the attachment and the host need undoing.
    if (FAILED(created) || !host_.window() || !Attach(host_.window()) || !(control_ = QueryFlash(host_))) {
        Detach();
        host_.Destroy();
        return FALSE;
    }
    return TRUE;
}

BOOL CSWF::CreateFlashControl(const wchar_t*, DWORD, const RECT& rect, HWND parent, UINT id)
{
    return TakeOver(host_.CreateByClassId(flash::kClassId, {parent, rect, id}));
}

BOOL CSWF::CreateFlashControlFromDll(const wchar_t* control_path, const wchar_t*, DWORD, const RECT& rect,
                                     HWND parent, UINT id)
{
    return TakeOver(host_.CreateFromFile(control_path, flash::kClassId, {parent, rect, id}));
}

void CSWF::SetMovie(const std::string& path)
{
    if (control_) FlashSetMovieA(control_, path.c_str());
}

LRESULT CSWF::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_DESTROY) {
        // The control handles the message while the interface is still held, the reverse of the
        // order in CShockwaveFlash. Clearing the pointer afterwards keeps the destructor from
        // releasing it twice.
        LRESULT result = DefaultHandling(msg, wparam, lparam);
        if (control_) control_->Release();
        control_ = nullptr;
        return result;
    }
    return DefaultHandling(msg, wparam, lparam);
}
