// The stand-in's COM identity and its OLE side: QueryInterface, IDispatch,
// embedding, in-place activation, its window and timer, drawing into a
// given DC, persistence and the connection point container.
#include "flash_control.h"

#include <olectl.h>

#include "com_guard.h"
#include "flash_dispatch.h"
#include "module.h"
#include "movie_painter.h"

namespace flashctl {
namespace {

// Registration, removal and CreateWindowExW must all use this same name.
constexpr wchar_t kWindowClass[] = L"QvFlashStandIn";
constexpr UINT_PTR kFrameTimer = 1;

// CreateWindowExW passes the control as its last argument, and WM_NCCREATE stores it with the
// window. Messages before that, and those after DestroyControlWindow has cleared the slot, find
// null and get default handling.
LRESULT CALLBACK ControlWindowProc(HWND wnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* control = reinterpret_cast<FlashControl*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  if (!control) return DefWindowProcW(wnd, msg, wparam, lparam);
  // A C++ exception must not travel through the system code that called the window procedure.
  try {
    return control->HandleWindowMessage(wnd, msg, wparam, lparam);
  } catch (...) {
    return DefWindowProcW(wnd, msg, wparam, lparam);
  }
}

// Frames per second in 8.8 fixed point -> timer period; 12 fps when unset.
UINT FramePeriodMs(uint16_t rate) {
  if (rate == 0) return 1000 / 12;
  // 256000 is 1000 ms times 256. At 12 fps the rate is 3072, which gives 83 ms.
  UINT ms = UINT(256000u / rate);
  // 120 fps would need 8 ms and is held at 10; a rate of 1, or 1/256 fps, would need 256000 ms and
  // is held at 10000.
  return ms < 10 ? 10 : ms > 10000 ? 10000 : ms;
}

}  // namespace

// module must be the g_module that ActivateInPlace passes, or the class is not found there. There
// is no background brush because WM_PAINT draws the whole client area.
void RegisterControlWindowClass(HINSTANCE module) {
  WNDCLASSW wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ControlWindowProc;
  wc.hInstance = module;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClass;
  RegisterClassW(&wc);
}

// Windows does not remove a DLL's window classes when it unloads, and the call fails while a
// window of the class still exists.
void UnregisterControlWindowClass(HINSTANCE module) { UnregisterClassW(kWindowClass, module); }

FlashControl::FlashControl() : events_(static_cast<IConnectionPointContainer*>(this), flash::kEventsId) {
  wchar_t version[16];
  DWORD n = GetEnvironmentVariableW(L"QV_FLASHCTL_VERSION", version, 16);
  // 0 means the variable is unset or empty; 16 or more is the size that would have been needed,
  // and then the buffer holds no usable text.
  if (n > 0 && n < 16) {
    long v = wcstol(version, nullptr, 10);
    // FlashVersion shifts this into the high half of a 32-bit long: 0x7FFF still fits, 0x8000
    // would turn the result negative. Text that is no number gives 0 and leaves the default.
    if (v > 0 && v < 0x8000) major_version_ = v;
  }
  // The keys must match the property names in the text property table. Texts not set here start
  // out empty.
  texts_[L"WMode"] = L"Window";
  texts_[L"Scale"] = L"ShowAll";
  texts_[L"Quality2"] = L"High";
  texts_[L"AllowScriptAccess"] = L"always";
  texts_[L"AllowNetworking"] = L"all";
  texts_[L"AllowFullScreen"] = L"false";
  // The destructor does not run for an object whose constructor throws, so a count taken earlier
  // could stay behind and keep the module loaded.
  ModuleAddRef();  // last: nothing after it can fail
  journal_.Log(L"create", major_version_);
}

namespace {

// Whether the calling thread still has a COM apartment; asking initialises
// one only to end it again at once.
bool ThreadHasComApartment() {
  // S_OK means the thread had no apartment until this call. Failure with RPC_E_CHANGED_MODE means
  // it has one of the other kind, so the answer is true and there is nothing to give back.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (hr == S_OK) {
    CoUninitialize();
    return false;
  }
  if (SUCCEEDED(hr)) CoUninitialize();  // S_FALSE: a reference of our own to give back
  return true;
}

}  // namespace

// The window goes first, so that no timer or paint message reaches a half-destroyed control; then
// the sinks are let go. The module count is released last because the code may be unloaded once it
// drops.
FlashControl::~FlashControl() {
  DestroyControlWindow();
  events_.DisconnectAll();
  // The apartment question costs a CoInitializeEx call, so it is asked only when the journal is
  // enabled.
  if (!journal_.enabled() || ThreadHasComApartment()) journal_.Log(L"destroy");
  else journal_.Log(L"destroy", L"outside COM");
  ModuleRelease();
}

// --- IUnknown and IDispatch ------------------------------------------------

STDMETHODIMP FlashControl::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // COM compares objects by their IUnknown pointer, so that request must give the same base each
  // time. The casts matter: each base has its own address inside the object.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == flash::kInterfaceId) {
    *out = static_cast<IShockwaveFlash*>(this);
  } else if (iid == IID_IOleObject) {
    *out = static_cast<IOleObject*>(this);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) {
    *out = static_cast<IOleInPlaceObject*>(this);
  } else if (iid == IID_IOleInPlaceActiveObject) {
    *out = static_cast<IOleInPlaceActiveObject*>(this);
  } else if (iid == IID_IOleControl) {
    *out = static_cast<IOleControl*>(this);
  } else if (iid == IID_IPersist || iid == IID_IPersistStreamInit) {
    *out = static_cast<IPersistStreamInit*>(this);
  } else if (iid == IID_IPersistPropertyBag) {
    *out = static_cast<IPersistPropertyBag*>(this);
  } else if (iid == IID_IViewObject || iid == IID_IViewObject2 || iid == IID_IViewObjectEx) {
    *out = static_cast<IViewObjectEx*>(this);
  } else if (iid == IID_IConnectionPointContainer) {
    *out = static_cast<IConnectionPointContainer*>(this);
  } else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) {
    *out = static_cast<IProvideClassInfo2*>(this);
  } else {
    return E_NOINTERFACE;
  }
  // One reference for whichever pointer was chosen; the unknown interface has already returned
  // above.
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) FlashControl::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) FlashControl::Release() {
  LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  // The local copy is needed, as refs_ no longer exists after the delete.
  return ULONG(left);
}

STDMETHODIMP FlashControl::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;  // late binding works from the name table alone
  return S_OK;
}

STDMETHODIMP FlashControl::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return TYPE_E_ELEMENTNOTFOUND;
}

STDMETHODIMP FlashControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  if (count == 0) return S_OK;
  ids[0] = FindDispid(names[0]);
  for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;  // parameter names are not known
  // With two names the first id is still filled in, but the call reports DISP_E_UNKNOWNNAME
  // because the second could not be resolved.
  return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

STDMETHODIMP FlashControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO*, UINT* arg_error) {
  return classlib::ComGuard([&] { return InvokeMember(this, id, flags, params, result, arg_error); });
}

// --- IOleObject ------------------------------------------------------------

STDMETHODIMP FlashControl::SetClientSite(IOleClientSite* site) {
  // This is the default site for DoVerb. The site of a running activation is held separately in
  // in_place_site_ and does not change here.
  client_site_ = ComPtr<IOleClientSite>(site);
  return S_OK;
}

STDMETHODIMP FlashControl::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = client_site_.Get();
  // The caller receives its own reference; without a site the result is null and still S_OK.
  if (*site) (*site)->AddRef();
  return S_OK;
}

STDMETHODIMP FlashControl::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

STDMETHODIMP FlashControl::Close(DWORD) {
  // The window is taken down before the sinks hear of the close. The save option is ignored
  // because there is no state to save.
  InPlaceDeactivate();
  if (advise_holder_) advise_holder_->SendOnClose();
  return S_OK;
}

STDMETHODIMP FlashControl::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }
STDMETHODIMP FlashControl::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP FlashControl::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }
STDMETHODIMP FlashControl::GetClipboardData(DWORD, IDataObject** data) {
  if (data) *data = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP FlashControl::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT pos) {
  switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE: {
      // The site passed with the verb takes precedence over the stored one.
      HRESULT hr = ActivateInPlace(site ? site : client_site_.Get(), parent, pos);
      if (FAILED(hr)) return hr;
      if (verb == OLEIVERB_UIACTIVATE && !ui_active_ && in_place_site_) {
        // Set before the callback, so that a host that sends the verb again from inside it does
        // not cause a second notification.
        ui_active_ = true;
        in_place_site_->OnUIActivate();
        SetFocus(wnd_);
      }
      return S_OK;
    }
    case OLEIVERB_HIDE:
      // Hiding keeps the window, its timer and the activation; a later show verb only has to make
      // it visible.
      if (wnd_) ShowWindow(wnd_, SW_HIDE);
      return S_OK;
    default:
      // This is a success code, so a host that tests with SUCCEEDED does not see an error.
      return OLEOBJ_S_INVALIDVERB;
  }
}

STDMETHODIMP FlashControl::EnumVerbs(IEnumOLEVERB** verbs) {
  if (verbs) *verbs = nullptr;
  return OLEOBJ_E_NOVERBS;
}
STDMETHODIMP FlashControl::Update() { return S_OK; }
STDMETHODIMP FlashControl::IsUpToDate() { return S_OK; }
STDMETHODIMP FlashControl::GetUserClassID(CLSID* clsid) { return GetClassID(clsid); }
STDMETHODIMP FlashControl::GetUserType(DWORD, LPOLESTR* type) {
  if (type) *type = nullptr;
  return OLE_S_USEREG;
}

STDMETHODIMP FlashControl::SetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  // Only the extent that GetExtent and GetRect report changes; the window is sized through
  // SetObjectRects.
  extent_ = *size;
  return S_OK;
}

STDMETHODIMP FlashControl::GetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  *size = extent_;
  return S_OK;
}

STDMETHODIMP FlashControl::Advise(IAdviseSink* sink, DWORD* cookie) {
  // The holder is created on the first Advise, so the other advise methods have to cope with its
  // absence.
  if (!advise_holder_) {
    HRESULT hr = CreateOleAdviseHolder(advise_holder_.Out());
    if (FAILED(hr)) return hr;
  }
  return advise_holder_->Advise(sink, cookie);
}

STDMETHODIMP FlashControl::Unadvise(DWORD cookie) {
  return advise_holder_ ? advise_holder_->Unadvise(cookie) : OLE_E_NOCONNECTION;
}

STDMETHODIMP FlashControl::EnumAdvise(IEnumSTATDATA** advise) {
  if (!advise) return E_POINTER;
  *advise = nullptr;
  return advise_holder_ ? advise_holder_->EnumAdvise(advise) : S_OK;
}

STDMETHODIMP FlashControl::GetMiscStatus(DWORD, DWORD* status) {
  if (!status) return E_POINTER;
  *status = OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE |
            OLEMISC_RECOMPOSEONRESIZE;
  return S_OK;
}

STDMETHODIMP FlashControl::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

// --- In-place activation and the control's window --------------------------

HRESULT FlashControl::ActivateInPlace(IOleClientSite* site, HWND parent, LPCRECT pos) {
  // Already active: the window is moved and shown, and the site is not notified a second time.
  if (wnd_) {
    if (pos) SetObjectRects(pos, pos);
    ShowWindow(wnd_, SW_SHOW);
    return S_OK;
  }
  ComPtr<IOleInPlaceSite> in_place;
  RECT where = pos ? *pos : RECT{0, 0, 0, 0};
  if (site && SUCCEEDED(site->QueryInterface(IID_IOleInPlaceSite, in_place.OutVoid()))) {
    // S_FALSE is the site's way of refusing, so a SUCCEEDED test would be wrong here.
    if (in_place->CanInPlaceActivate() != S_OK) return E_FAIL;
    // From here on each failing exit has to call OnInPlaceDeactivate, or the site would believe
    // the control is active.
    in_place->OnInPlaceActivate();
    HWND host = nullptr;
    // The site's own window takes precedence over the parent passed in, and the position from
    // GetWindowContext over pos.
    if (SUCCEEDED(in_place->GetWindow(&host)) && host) parent = host;
    ComPtr<IOleInPlaceFrame> frame;
    ComPtr<IOleInPlaceUIWindow> document;
    RECT site_pos, clip;
    OLEINPLACEFRAMEINFO info = {};
    // The structure size must be filled in before the site sees it.
    info.cb = sizeof info;
    if (SUCCEEDED(in_place->GetWindowContext(frame.Out(), document.Out(), &site_pos, &clip, &info))) where = site_pos;
  }
  if (!parent) {
    if (in_place) in_place->OnInPlaceDeactivate();
    return E_INVALIDARG;
  }
  pos_ = where;
  // WM_NCCREATE and other messages arrive before this call returns, while wnd_ is still null. That
  // is why HandleWindowMessage works with the handle it is given.
  wnd_ = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, where.left, where.top,
                         where.right - where.left, where.bottom - where.top, parent, nullptr, g_module, this);
  if (!wnd_) {
    if (in_place) in_place->OnInPlaceDeactivate();
    return E_FAIL;
  }
  // Stored only once the window exists; InPlaceDeactivate uses it to send the matching
  // notification.
  in_place_site_ = in_place;
  // A movie loaded before activation had no window and so no timer. The first tick now delivers
  // its pending load events.
  RestartTimer();
  journal_.Log(L"activate");
  return S_OK;
}

void FlashControl::RestartTimer() {
  if (!wnd_) return;
  // Without a movie the old timer just stops; with one it is set again at that movie's rate.
  KillTimer(wnd_, kFrameTimer);
  if (movie_loaded_) SetTimer(wnd_, kFrameTimer, FramePeriodMs(movie_.frame_rate), nullptr);
}

void FlashControl::DestroyControlWindow() {
  if (!wnd_) return;
  HWND wnd = wnd_;
  // wnd_ and the window's pointer to the control are both cleared before DestroyWindow, so the
  // messages it sends get default handling and do not come back here. A second call finds null and
  // returns.
  wnd_ = nullptr;
  KillTimer(wnd, kFrameTimer);
  SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
  DestroyWindow(wnd);
}

void FlashControl::Repaint() {
  // FALSE skips erasing. A host that draws through IViewObject is told separately below, where -1
  // stands for the whole view.
  if (wnd_) InvalidateRect(wnd_, nullptr, FALSE);
  if (view_sink_) view_sink_->OnViewChange(DVASPECT_CONTENT, -1);
}

LRESULT FlashControl::HandleWindowMessage(HWND wnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_ERASEBKGND:
      // Reports the background as erased, which avoids flicker before WM_PAINT draws.
      return 1;
    case WM_PAINT: {
      // A host that subclasses the window may pass its own paint DC in wParam.
      PAINTSTRUCT ps;
      // BeginPaint is called only without a DC from the host, and EndPaint below must follow the
      // same condition.
      HDC dc = wparam ? reinterpret_cast<HDC>(wparam) : BeginPaint(wnd, &ps);
      RECT client;
      GetClientRect(wnd, &client);
      PaintMovie(dc, client, PaintColor(), Caption(), ShowsCard());
      if (!wparam) EndPaint(wnd, &ps);
      return 0;
    }
    case WM_TIMER:
      // A handler fired by Tick may release the last reference, so no member may be used after it
      // returns.
      if (wparam == kFrameTimer) Tick();
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_ACTIVATE;
    case WM_NCDESTROY:
      // Destroyed from outside (with its container): forget the window.
      if (wnd == wnd_) wnd_ = nullptr;
      // The control can outlive its window; with wnd_ null a later activation creates a new one.
      SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
      return DefWindowProcW(wnd, msg, wparam, lparam);
    default:
      return DefWindowProcW(wnd, msg, wparam, lparam);
  }
}

// --- IOleInPlaceObject and IOleInPlaceActiveObject -------------------------

STDMETHODIMP FlashControl::GetWindow(HWND* wnd) {
  if (!wnd) return E_POINTER;
  *wnd = wnd_;
  return wnd_ ? S_OK : E_FAIL;
}
STDMETHODIMP FlashControl::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

STDMETHODIMP FlashControl::InPlaceDeactivate() {
  // UI deactivation comes first, while in_place_site_ is still held for its callback.
  UIDeactivate();
  // Read before the window is destroyed, because that sets wnd_ to null.
  bool was_active = wnd_ != nullptr;
  DestroyControlWindow();
  if (was_active && in_place_site_) in_place_site_->OnInPlaceDeactivate();
  in_place_site_.Reset();
  return S_OK;
}

STDMETHODIMP FlashControl::UIDeactivate() {
  if (!ui_active_) return S_OK;
  // Cleared before the callback, so a host that calls back into this method finds nothing left to
  // do.
  ui_active_ = false;
  if (in_place_site_) in_place_site_->OnUIDeactivate(FALSE);
  return S_OK;
}

STDMETHODIMP FlashControl::SetObjectRects(LPCRECT pos, LPCRECT) {
  if (!pos) return E_POINTER;
  pos_ = *pos;
  // MoveWindow wants a size, not corners: {10, 20, 110, 70} becomes 100 by 50. The clip rectangle
  // is not used.
  if (wnd_) MoveWindow(wnd_, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
  return S_OK;
}

STDMETHODIMP FlashControl::ReactivateAndUndo() { return E_NOTIMPL; }
// S_FALSE tells the host that the key was not consumed.
STDMETHODIMP FlashControl::TranslateAccelerator(LPMSG) { return S_FALSE; }
STDMETHODIMP FlashControl::OnFrameWindowActivate(BOOL) { return S_OK; }
STDMETHODIMP FlashControl::OnDocWindowActivate(BOOL) { return S_OK; }
STDMETHODIMP FlashControl::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }
STDMETHODIMP FlashControl::EnableModeless(BOOL) { return S_OK; }

// --- IOleControl -----------------------------------------------------------

STDMETHODIMP FlashControl::GetControlInfo(CONTROLINFO* info) {
  if (!info) return E_POINTER;
  info->hAccel = nullptr;
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}
STDMETHODIMP FlashControl::OnMnemonic(MSG*) { return S_OK; }
STDMETHODIMP FlashControl::OnAmbientPropertyChange(DISPID) { return S_OK; }
// While frozen, events are dropped (the journal still records them).
STDMETHODIMP FlashControl::FreezeEvents(BOOL freeze) {
  freeze_count_ += freeze ? 1 : -1;
  // Freezes nest: two need two releases. Without the floor a surplus release would leave -1, and
  // the next freeze would only reach 0 and drop nothing.
  if (freeze_count_ < 0) freeze_count_ = 0;
  return S_OK;
}

// --- IPersistStreamInit: the stand-in keeps no persisted state -------------

STDMETHODIMP FlashControl::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = flash::kClassId;
  return S_OK;
}
// S_FALSE means unchanged, so the container has no reason to save.
STDMETHODIMP FlashControl::IsDirty() { return S_FALSE; }
STDMETHODIMP FlashControl::Load(LPSTREAM) { return S_OK; }
STDMETHODIMP FlashControl::Save(LPSTREAM, BOOL) { return S_OK; }
STDMETHODIMP FlashControl::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  size->QuadPart = 0;
  return S_OK;
}
STDMETHODIMP FlashControl::InitNew() { return S_OK; }

// --- IPersistPropertyBag: initial properties from the container ------------

STDMETHODIMP FlashControl::Load(IPropertyBag* bag, IErrorLog* log) {
  if (!bag) return E_POINTER;
  VARIANT value;
  VariantInit(&value);
  // The type set before each Read tells the bag which type is wanted. A property it can't supply
  // is skipped and keeps its present value, and Load succeeds even if the movie can't be opened.
  V_VT(&value) = VT_BSTR;
  if (SUCCEEDED(bag->Read(L"Movie", &value, log))) put_Movie(V_BSTR(&value));
  // Frees the string and resets the type. The values read after it own no memory and need no
  // clearing.
  VariantClear(&value);
  V_VT(&value) = VT_BOOL;
  if (SUCCEEDED(bag->Read(L"Playing", &value, log))) put_Playing(V_BOOL(&value));
  V_VT(&value) = VT_BOOL;
  if (SUCCEEDED(bag->Read(L"Loop", &value, log))) put_Loop(V_BOOL(&value));
  V_VT(&value) = VT_I4;
  if (SUCCEEDED(bag->Read(L"BackgroundColor", &value, log))) put_BackgroundColor(V_I4(&value));
  return S_OK;
}

STDMETHODIMP FlashControl::Save(IPropertyBag*, BOOL, BOOL) { return S_OK; }

// --- IViewObjectEx ---------------------------------------------------------

STDMETHODIMP FlashControl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                                BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!dc || !bounds) return E_INVALIDARG;
  return classlib::ComGuard([&] {
    // The bounds come as RECTL and are copied field by field. Colour, caption and card come from
    // the same methods as in WM_PAINT, so both ways of drawing show the same picture.
    RECT r = {bounds->left, bounds->top, bounds->right, bounds->bottom};
    PaintMovie(dc, r, PaintColor(), Caption(), ShowsCard());
    return S_OK;
  });
}

STDMETHODIMP FlashControl::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colors) {
  if (colors) *colors = nullptr;
  return S_FALSE;
}
STDMETHODIMP FlashControl::Freeze(DWORD, LONG, void*, DWORD*) { return E_NOTIMPL; }
STDMETHODIMP FlashControl::Unfreeze(DWORD) { return E_NOTIMPL; }

STDMETHODIMP FlashControl::SetAdvise(DWORD, DWORD flags, IAdviseSink* sink) {
  // There is one view sink: a new one replaces the old, and null ends the notifications from
  // Repaint.
  view_sink_ = ComPtr<IAdviseSink>(sink);
  view_sink_flags_ = flags;
  return S_OK;
}

STDMETHODIMP FlashControl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  // Each out pointer is optional; a returned sink carries a reference for the caller.
  if (aspects) *aspects = DVASPECT_CONTENT;
  if (flags) *flags = view_sink_flags_;
  if (sink) {
    *sink = view_sink_.Get();
    if (*sink) (*sink)->AddRef();
  }
  return S_OK;
}

STDMETHODIMP FlashControl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  // Hands on to the IOleObject version, so both interfaces report the same extent.
  return GetExtent(aspect, size);
}

STDMETHODIMP FlashControl::GetRect(DWORD aspect, LPRECTL rect) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!rect) return E_POINTER;
  *rect = {0, 0, extent_.cx, extent_.cy};
  return S_OK;
}

STDMETHODIMP FlashControl::GetViewStatus(DWORD* status) {
  // Opaque and solid: the container need not draw anything behind the control.
  if (!status) return E_POINTER;
  *status = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;
  return S_OK;
}

STDMETHODIMP FlashControl::QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT location, LONG, DWORD* hit) {
  // PtInRect leaves out the right and bottom edges: in {0, 0, 10, 10} the point (9, 9) hits and
  // (10, 10) is outside.
  if (!bounds || !hit) return E_POINTER;
  *hit = PtInRect(bounds, location) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
  return S_OK;
}

STDMETHODIMP FlashControl::QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG, DWORD* hit) {
  if (!bounds || !location || !hit) return E_POINTER;
  // Required by IntersectRect but not used further. Rectangles that only share an edge do not
  // count as overlapping.
  RECT overlap;
  *hit = IntersectRect(&overlap, bounds, location) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
  return S_OK;
}

STDMETHODIMP FlashControl::GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, LPSIZEL) {
  return E_NOTIMPL;
}

// --- Events and class information ------------------------------------------

STDMETHODIMP FlashControl::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (points) *points = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP FlashControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  // The event interface is the only one with a connection point.
  if (iid != flash::kEventsId) return CONNECT_E_NOCONNECTION;
  *point = &events_;
  // The point is a member of this control, and the pointer handed out carries a reference that the
  // caller must release.
  events_.AddRef();
  return S_OK;
}

STDMETHODIMP FlashControl::GetClassInfo(ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;  // no type library; hosts find the event interface through GetGUID
}

STDMETHODIMP FlashControl::GetGUID(DWORD kind, GUID* guid) {
  if (!guid) return E_POINTER;
  // Only the default event interface can be asked for; other kinds are refused.
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *guid = flash::kEventsId;
  return S_OK;
}

}  // namespace flashctl
