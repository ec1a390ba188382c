/*
 * Runs a dialog window that hosts a Flash control playing one movie for the script object that
 * opened it. Creation goes through DialogProc, which attaches the C++ object and lets OnInitDialog
 * build the control, fit the window to the stage, centre it and show it. From then on the movie's
 * commands and calls reach the dialog through an event sink, and it ends itself or hands them to
 * the main frame. Prepare must succeed first, because the fit uses the stage size it reads.
 * ending_, ended_ and in_event_ settle when the window goes.
 */
#include "objects/desktop/form/form_dialog.h"

#include <cstring>
#include <cwchar>
#include <optional>
#include <vector>

#include "ansi_text.h"
#include "callback_guard.h"
#include "center_window.h"
#include "deferred_work.h"
#include "engine/vm/calls.h"
#include "engine/vm/error.h"
#include "event_sink.h"
#include "objects/desktop/application/mask_region_win32.h"
#include "objects/desktop/form/form_rules.h"
#include "objects/desktop/host_frame_win32.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/script_call_scope.h"
#include "objects/desktop/window/window_object.h"
#include "player/file_system.h"
#include "player/flash_control_interface.h"
#include "player/movie_files.h"
#include "player/work_folder.h"
#include "player/shell/shell_services.h"

namespace {

constexpr UINT kFlashWindowId = 1000;
// A modeless Form asked to end inside one of its control's events is hidden
// at once and destroyed when the event is over.
constexpr UINT kDeferredDestroy = WM_APP + 0x106;

// The Form's dialog template: an empty dialog of 186 x 90 units, "Dialog"
// in its caption, "MS Shell Dlg" 8, no controls.
const DLGTEMPLATE* FormDialogTemplate()
{
    // Static, so the pointer handed out stays valid after the return. The header is 18 bytes, nine
    // WORDs, and the variable parts must follow in the fixed order menu, class, title, font size,
    // font name.
    static std::vector<WORD> words = [] {
        std::vector<WORD> w(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
        DLGTEMPLATE head = {};
        head.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        head.cx = 186;
        head.cy = 90;
        std::memcpy(w.data(), &head, sizeof head);
        w.push_back(0);  // no menu
        w.push_back(0);  // the standard dialog class
        for (const wchar_t* t = L"Dialog"; *t; ++t) w.push_back(WORD(*t));
        w.push_back(0);
        w.push_back(8);
        for (const wchar_t* t = L"MS Shell Dlg"; *t; ++t) w.push_back(WORD(*t));
        w.push_back(0);
        return w;
    }();
    return reinterpret_cast<const DLGTEMPLATE*>(words.data());
}

// The control file: the one the main window's control came from, the
// provisioned one, or the one registered for the control's class id.
std::string FormControlFile()
{
    // An empty result is a valid answer: CreateFormFlashControl then creates the control by its
    // class id instead of from a file.
    if (HostFrame* frame = MainHostFrame())
        if (!frame->ControlFile().empty()) return frame->ControlFile();
    std::string path = GetFlashOcxPath();
    if (!path.empty()) return path;
    wchar_t clsid[40] = {};
    const GUID& id = flash::kClassId;
    std::swprintf(clsid, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(id.Data1), id.Data2,
                  id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5],
                  id.Data4[6], id.Data4[7]);
    char file[MAX_PATH] = {};
    LONG size = sizeof file;
    const std::string key = "CLSID\\" + classlib::WideToAnsi(clsid) + "\\InProcServer32";
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), file, &size) != ERROR_SUCCESS) return {};
    file[sizeof file - 1] = '\0';
    return file;
}

bool IsKeyboardMessage(UINT msg) { return msg >= WM_KEYFIRST && msg <= WM_KEYLAST; }

}  // namespace

// --- CFormPropertyBag -------------------------------------------------------

STDMETHODIMP CFormPropertyBag::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPropertyBag) {
        *out = static_cast<IPropertyBag*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// Deletes the bag at zero, so it has to live on the heap; the count is returned from a local
// because refs_ is gone by then.
STDMETHODIMP_(ULONG) CFormPropertyBag::Release()
{
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
}

STDMETHODIMP CFormPropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*)
{
    if (!name || !value) return E_POINTER;
    const std::u16string key(reinterpret_cast<const char16_t*>(name));
    const std::wstring* text = nullptr;
    switch (FormBagLookup(key)) {
    case FormBagProperty::kFlashVars: text = &flash_vars_; break;
    case FormBagProperty::kMovie: text = &movie_; break;
    case FormBagProperty::kNone: return E_INVALIDARG;
    }
    // Allocated before the caller's variant is cleared, so a failed allocation leaves the old
    // value in place. text can't be null here, as kNone has already returned.
    BSTR copy = SysAllocStringLen(text->data(), UINT(text->size()));
    if (!copy) return E_OUTOFMEMORY;
    VariantClear(value);
    value->vt = VT_BSTR;
    value->bstrVal = copy;
    return S_OK;
}

STDMETHODIMP CFormPropertyBag::Write(LPCOLESTR, VARIANT*) { return S_OK; }

// --- CFormFlashWnd ----------------------------------------------------------

CFormFlashWnd::~CFormFlashWnd()
{
    Release();
    Detach();
    host_.Destroy();
}

// May be called repeatedly: the pointers are cleared, so WM_DESTROY and the destructor can both
// come here.
void CFormFlashWnd::Release()
{
    if (control_) control_->Release();
    if (dispatch_) dispatch_->Release();
    control_ = nullptr;
    dispatch_ = nullptr;
}

// Two routes give the control its movie. Created by class id, it is offered Movie and FlashVars in
// a property bag; created from a file, it gets one address through FlashSetMovieA, such as
// a.swf?x=1. A failed creation, attachment or interface query undoes the earlier steps and returns
// false.
bool CFormFlashWnd::CreateFormFlashControl(const std::string& control_file, const std::string& movie,
                                           const std::string& flash_vars, HWND parent, UINT id)
{
    const classlib::ControlPlacement place{parent, {0, 0, 0, 0}, id};
    HRESULT created;
    if (control_file.empty()) {
        auto* bag = new CFormPropertyBag(classlib::AnsiToWide(flash_vars), classlib::AnsiToWide(movie));
        classlib::ControlCreateOptions options;
        options.properties = bag;
        created = host_.CreateByClassId(flash::kClassId, place, options);
        bag->Release();
    } else {
        created = host_.CreateFromFile(classlib::AnsiToWide(control_file).c_str(), flash::kClassId, place);
    }
    if (FAILED(created) || !host_.window() || !Attach(host_.window()) ||
        FAILED(host_.Query(IID_IDispatch, reinterpret_cast<void**>(&dispatch_))) ||
        FAILED(host_.Query(flash::kInterfaceId, reinterpret_cast<void**>(&control_)))) {
        Release();
        Detach();
        host_.Destroy();
        return false;
    }
    if (!control_file.empty()) FlashSetMovieA(control_, FormMovieUrl(movie, flash_vars).c_str());

    classlib::ComPtr<classlib::EventSink> sink =
        classlib::ComPtr<classlib::EventSink>::Adopt(new classlib::EventSink(flash::kEventsId));
    CFormDlg* dialog = &dialog_;
    sink->On(flash::kEventFsCommand, [dialog](const classlib::EventArgs& args) {
        dialog->OnFsCommand(classlib::WideToAnsi(args.text(0)), classlib::WideToAnsi(args.text(1)));
    });
    sink->On(flash::kEventFlashCall, [dialog](const classlib::EventArgs& args) { dialog->OnFlashCall(args.bstr(0)); });
    host_.ConnectEvents(sink.Get());
    return true;
}

LRESULT CFormFlashWnd::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
        // The message still goes on to the control afterwards, so the movie gets its clicks while
        // a drag is tracked.
        if (dialog_.canDrag()) OnMouse(msg, wparam);
        break;
    case WM_RBUTTONDOWN:
        return 0;  // the control's own menu never opens
    case WM_KEYDOWN:
        if (wparam == VK_APPS) {
            DWORD at = GetMessagePos();
            SendMessageW(hwnd(), WM_CONTEXTMENU, WPARAM(hwnd()), LPARAM(at));
            return 0;
        }
        break;
    case WM_DESTROY: {
        LRESULT result = DefaultHandling(msg, wparam, lparam);
        Release();
        return result;
    }
    default:
        break;
    }
    return DefaultHandling(msg, wparam, lparam);
}

// A press records where the cursor and the dialog were; later moves place the dialog from those
// two points, so errors don't add up. A move without the button ends the drag.
void CFormFlashWnd::OnMouse(UINT msg, WPARAM wparam)
{
    HWND dialog = GetParent(hwnd());
    if (msg == WM_LBUTTONDOWN) {
        // Read before the control sees the press, so this is the window that held the capture
        // beforehand; it gets it back when the drag ends.
        previous_capture_ = GetCapture();
        GetCursorPos(&press_point_);
        GetWindowRect(dialog, &press_rect_);
        pressed_ = true;
        return;
    }
    // If the control or another window of this thread took the capture on the press, no drag
    // starts while it holds it.
    if (pressed_ && !dragging_ && !GetCapture()) {
        dragging_ = true;
        SetCapture(hwnd());
    }
    if (!dragging_) return;
    if (wparam & MK_LBUTTON) {
        POINT now;
        GetCursorPos(&now);
        FormPoint at = FormDragPosition({int(press_rect_.left), int(press_rect_.top)},
                                        {int(press_point_.x), int(press_point_.y)}, {int(now.x), int(now.y)});
        SetWindowPos(dialog, nullptr, at.x, at.y, press_rect_.right - press_rect_.left,
                     press_rect_.bottom - press_rect_.top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        if (previous_capture_ && IsWindow(previous_capture_)) SetCapture(previous_capture_);
        else ReleaseCapture();
        dragging_ = false;
        pressed_ = false;
    }
}

// --- CFormDlg ---------------------------------------------------------------

CFormDlg::CFormDlg(FormData* form, ScriptVM* vm, bool modal, const FormSettings& settings)
    : flash_(*this), modal_(modal), settings_(settings), form_(form), window_value_(value_null()), vm_(vm)
{
}

CFormDlg::~CFormDlg() = default;

// Must return true before a window is created: a missing file or a stage with a zero side is
// refused here, and FitClientToStage relies on both sizes being positive.
bool CFormDlg::Prepare()
{
    if (settings_.movie.empty() || !FileExists(settings_.movie)) return false;
    GetMovieSize(settings_.movie, stage_width_, stage_height_);
    return stage_width_ > 0 && stage_height_ > 0;
}

INT_PTR CALLBACK CFormDlg::DialogProc(HWND dialog, UINT msg, WPARAM, LPARAM lparam)
{
    if (msg != WM_INITDIALOG) return FALSE;
    auto* self = reinterpret_cast<CFormDlg*>(lparam);
    // Before the dialog is attached no window procedure of ours guards it.
    return classlib::GuardCallback("CFormDlg::DialogProc", INT_PTR(FALSE), [&]() -> INT_PTR {
        if (!self->Attach(dialog)) return FALSE;
        return self->OnInitDialog();
    });
}

bool CFormDlg::CreateModeless(HWND parent)
{
    parent_ = parent;
    HWND made = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), FormDialogTemplate(), parent, DialogProc,
                                           reinterpret_cast<LPARAM>(this));
    return made != nullptr && hwnd() == made;
}

bool CFormDlg::DoModal(HWND parent)
{
    // Our own loop rather than the system's: Enter must reach the movie, and
    // queued messages keep their pre-translation by the windows they target.
    const bool disable_parent = parent && IsWindowEnabled(parent);
    // Done just for a parent that was enabled, so one already disabled by someone else stays
    // disabled when this dialog ends.
    if (disable_parent) EnableWindow(parent, FALSE);
    if (!CreateModeless(parent)) {
        if (disable_parent) EnableWindow(parent, TRUE);
        return false;
    }
    MSG msg;
    // GetMessageW blocks, so code that sets ended_ with no message pending must post one; OnCancel
    // and CancelLater post WM_NULL for that.
    while (!ended_ && hwnd()) {
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            PostQuitMessage(int(msg.wParam));  // for the loop that owns it
            break;
        }
        if (classlib::PreTranslateThreadMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The parent is enabled before the dialog is destroyed; otherwise Windows would pass the
    // activation to some other window.
    if (disable_parent) EnableWindow(parent, TRUE);
    if (hwnd()) DestroyWindow(hwnd());
    return true;
}

BOOL CFormDlg::OnInitDialog()
{
    flash_.CreateFormFlashControl(FormControlFile(), settings_.movie, settings_.flash_vars, hwnd(), kFlashWindowId);
    if (flash_.hwnd()) SetFocus(flash_.hwnd());
    // Styles are changed before FitClientToStage, which reads them back to work out the frame.
    if (!settings_.show_caption) {
        SetWindowLongW(hwnd(), GWL_STYLE, GetWindowLongW(hwnd(), GWL_STYLE) & ~WS_CAPTION);
        SetWindowLongW(hwnd(), GWL_EXSTYLE, GetWindowLongW(hwnd(), GWL_EXSTYLE) & ~WS_EX_DLGMODALFRAME);
    }
    SetWindowTextA(hwnd(), settings_.caption.c_str());
    FitClientToStage();
    classlib::CenterWindow(hwnd());
    // The Window value of a modal dialog is made here too, so that scripts
    // running while it is open see its real handle.
    if (form_ && window_value_.tag == TagNull) {
        ScriptValue* cell = &window_value_;
        vm_host_entry(vm_, false, true, [&] {
            Window_Wrap(vm_, cell, hwnd());
            return 1;
        });
    }
    ShowWindow(hwnd(), SW_SHOW);
    UpdateWindow(hwnd());
    if (!settings_.mask_name.empty()) LoadFormRegion(GetTempFolderPath() + settings_.mask_name + ".msk");
    return FALSE;  // the focus is set
}

// The window sized so that its client area is exactly the stage; asked
// again once, since frames may differ from what the style predicts.
void CFormDlg::FitClientToStage()
{
    // AdjustWindowRectEx grows the rectangle outwards, so left and top can turn negative and the
    // window size is the difference. If a 200 x 150 stage ended up with a client area 198 pixels
    // wide, dx is 2 and the second SetWindowPos widens the window by that.
    RECT frame = {0, 0, stage_width_, stage_height_};
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(hwnd(), GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongW(hwnd(), GWL_EXSTYLE)));
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // SWP_FRAMECHANGED makes the style bits changed in OnInitDialog take effect.
    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
    SetWindowPos(hwnd(), nullptr, 0, 0, width, height, flags);
    RECT client;
    GetClientRect(hwnd(), &client);
    const int dx = stage_width_ - client.right, dy = stage_height_ - client.bottom;
    if (dx || dy) SetWindowPos(hwnd(), nullptr, 0, 0, width + dx, height + dy, flags);
}

void CFormDlg::LoadFormRegion(const std::string& path)
{
    // Region rectangles are in client coordinates; the window region is in
    // window coordinates, so shift by the frame's left and top edges.
    RECT window;
    GetWindowRect(hwnd(), &window);
    // The window's corner in client coordinates is negative: with a 3 pixel border and a 26 pixel
    // top edge it is (-3, -26), so the shift is (3, 26) and a mask corner at (10, 10) lands at
    // (13, 36).
    MapWindowPoints(HWND_DESKTOP, hwnd(), reinterpret_cast<POINT*>(&window), 2);
    XFORM shift = {1, 0, 0, 1, FLOAT(-window.left), FLOAT(-window.top)};
    HRGN region = CreateMaskFileRegion(path, &shift);
    if (!region) return;
    if (!SetWindowRgn(hwnd(), region, TRUE)) DeleteObject(region);  // else the system owns it
}

bool CFormDlg::PreTranslateMessage(MSG* msg)
{
    // WM_CHAR carries 13 for Enter, the same value as VK_RETURN, so the character message is let
    // through as well as the key messages.
    if (IsKeyboardMessage(msg->message) && msg->wParam == VK_RETURN) return false;  // Enter goes to the movie
    // Turns Escape into WM_COMMAND with IDCANCEL, which OnMessage takes to OnCancel.
    return IsDialogMessageW(hwnd(), msg) != FALSE;
}

LRESULT CFormDlg::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_SIZE:
        if (flash_.hwnd()) SetWindowPos(flash_.hwnd(), nullptr, 0, 0, LOWORD(lparam), HIWORD(lparam), SWP_NOZORDER);
        break;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDCANCEL) {
            OnCancel();
            return 0;
        }
        break;
    case WM_CLOSE:
        OnCancel();
        return 0;
    case kDeferredDestroy:
        DestroyWindow(hwnd());
        return 0;
    case WM_DESTROY:
        ended_ = true;
        break;
    default:
        break;
    }
    return DefaultHandling(msg, wparam, lparam);
}

// Ends the form in two parts: onExit runs once, guarded by BeginEnding, while the Window value is
// still there, and then the window is removed. A modal dialog is just hidden, since DoModal
// destroys it; a modeless one is destroyed now, or later if a control event is running.
void CFormDlg::OnCancel()
{
    if (BeginEnding() && form_) Form_CallOnExit(form_, return_text_);
    window_value_ = value_null();
    if (modal_) {
        ended_ = true;
        if (hwnd()) {
            ShowWindow(hwnd(), SW_HIDE);
            PostMessageW(hwnd(), WM_NULL, 0, 0);  // wakes the modal loop
        }
        return;
    }
    if (!hwnd()) return;
    // An event handler is on the stack here. Destroying now would delete the dialog and its
    // control beneath the call, and OnFsCommand still has to count in_event_ down.
    if (in_event_ > 0) {
        ShowWindow(hwnd(), SW_HIDE);
        PostMessageW(hwnd(), kDeferredDestroy, 0, 0);
        return;
    }
    DestroyWindow(hwnd());  // deletes a modeless dialog
}

// Ends the dialog without onExit: ending_ is set directly, so a later OnCancel finds it set and
// skips the script call. The window isn't destroyed inside this call.
void CFormDlg::CancelLater()
{
    ending_ = true;
    window_value_ = value_null();
    if (!hwnd()) return;
    if (modal_) {
        ended_ = true;
        PostMessageW(hwnd(), WM_NULL, 0, 0);  // wakes the modal loop, which destroys the window
        return;
    }
    classlib::DestroyWindowLater(hwnd());
}

bool CFormDlg::BeginEnding()
{
    if (ending_) return false;
    ending_ = true;
    return true;
}

void CFormDlg::DetachFromForm()
{
    // The Form is told while form_ still points to it; once form_ is null, OnCancel no longer
    // calls into it.
    if (form_) Form_ForgetDialog(form_, this);
    form_ = nullptr;
}

void CFormDlg::PostNcDestroy()
{
    if (modal_) return;  // deleted by the Form's show
    DetachFromForm();
    delete this;
}

void CFormDlg::OnFsCommand(const std::string& command, const std::string& argument)
{
    if (ending_) return;  // the movie of a Form on its way out has nothing more to say
    // A count, not a flag, since a script run by the main frame can set off another event before
    // this one returns.
    ++in_event_;
    if (IsFormReturnCommand(command)) {
        return_text_ = argument;
        OnCancel();
    } else if (HostFrame* frame = MainHostFrame()) {
        frame->OnFsCommand(command.c_str(), argument.c_str());
    }
    --in_event_;
}

void CFormDlg::OnFlashCall(BSTR request)
{
    HostFrame* frame = MainHostFrame();
    if (!frame || ending_) return;
    ++in_event_;
    // Stays empty if the main frame has no answer; the movie then gets the XML for undefined.
    std::optional<std::wstring> reply;
    {
        ScriptCallScope running;
        reply = frame->HandleExternalCall(request ? request : L"");
    }
    // Fetched after the call, because a script may have closed the form meanwhile and the
    // control's interfaces may be gone.
    if (IShockwaveFlash* control = flash_.control()) {
        const std::wstring& text = reply ? *reply : std::wstring(L"<undefined/>");
        if (BSTR answer = SysAllocStringLen(text.data(), UINT(text.size()))) {
            FlashSetReturnValue(control, answer);
            SysFreeString(answer);
        }
    }
    --in_event_;
}
