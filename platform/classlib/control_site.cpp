/*
 * Answers the calls a hosted control makes to its container. One object plays client site,
 * in-place site, frame, control site and ambient property source, so QueryInterface hands out
 * different base pointers that share one reference count. The state is small: the position, which
 * GetWindowContext reports and OnPosRectChange or SetPosition updates, an active flag, a
 * background colour and the control's active object. Requests for menus, tool space, monikers or
 * scrolling are refused, while plain notifications are accepted and ignored.
 */
#include "control_site.h"

#include <olectl.h>

namespace classlib {
namespace {

// One inch is 25.4 mm, which is 2540 units of 0.01 mm.
constexpr long kHimetricPerInch = 2540;

// Takes LOGPIXELSX or LOGPIXELSY. It falls back to 96 when there is no screen DC or the answer is
// not positive, so the conversions never divide by zero.
int ScreenDpi(int axis) {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, axis) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// VARIANT_TRUE is -1, not 1, so a C++ bool must not be stored directly.
void SetBool(VARIANT* v, bool value) {
  V_VT(v) = VT_BOOL;
  V_BOOL(v) = value ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace

// MulDiv rounds to nearest and works with a 64-bit intermediate. At 96 dpi, 100 pixels give 100 *
// 2540 / 96 = 2645.8, so 2646, and HimetricToPixels turns that back into 100.
SIZEL PixelsToHimetric(SIZE p) {
  return {MulDiv(p.cx, kHimetricPerInch, ScreenDpi(LOGPIXELSX)), MulDiv(p.cy, kHimetricPerInch, ScreenDpi(LOGPIXELSY))};
}

SIZE HimetricToPixels(SIZEL h) {
  return {MulDiv(h.cx, ScreenDpi(LOGPIXELSX), kHimetricPerInch), MulDiv(h.cy, ScreenDpi(LOGPIXELSY), kHimetricPerInch)};
}

ControlSite::ControlSite(HWND container, const RECT& pos)
    : container_(container), pos_(pos), back_color_(GetSysColor(COLOR_WINDOW)) {}

STDMETHODIMP ControlSite::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Several bases derive from IUnknown, so a bare cast would be ambiguous. COM also requires the
  // same IUnknown pointer on each request, and here it is the IOleClientSite one.
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
    *out = static_cast<IOleInPlaceSite*>(this);
  } else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
    *out = static_cast<IOleInPlaceFrame*>(this);
  } else if (iid == IID_IOleControlSite) {
    *out = static_cast<IOleControlSite*>(this);
  } else if (iid == IID_IDispatch) {
    *out = static_cast<IDispatch*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) ControlSite::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

// The count is kept in a local because refs_ no longer exists after the delete. The private
// destructor leaves this as the way a site ends.
STDMETHODIMP_(ULONG) ControlSite::Release() {
  LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return ULONG(left);
}

// --- IOleClientSite --------------------------------------------------------

STDMETHODIMP ControlSite::SaveObject() { return S_OK; }
STDMETHODIMP ControlSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}
// The control is told that it has no surrounding container object, so it cannot enumerate sibling
// controls through the site.
STDMETHODIMP ControlSite::GetContainer(IOleContainer** container) {
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}
STDMETHODIMP ControlSite::ShowObject() { return S_OK; }
STDMETHODIMP ControlSite::OnShowWindow(BOOL) { return S_OK; }
STDMETHODIMP ControlSite::RequestNewObjectLayout() { return E_NOTIMPL; }

// --- IOleWindow and IOleInPlaceSite ----------------------------------------

STDMETHODIMP ControlSite::GetWindow(HWND* wnd) {
  if (!wnd) return E_POINTER;
  *wnd = container_;
  return S_OK;
}
STDMETHODIMP ControlSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
STDMETHODIMP ControlSite::CanInPlaceActivate() { return S_OK; }
STDMETHODIMP ControlSite::OnInPlaceActivate() {
  in_place_active_ = true;
  return S_OK;
}
STDMETHODIMP ControlSite::OnUIActivate() { return S_OK; }

// Tells the control where to place itself during in-place activation. The clip rectangle equals
// the position, so nothing beyond the control's own area is cut off.
STDMETHODIMP ControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT pos,
                                           LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (!frame || !document || !pos || !clip || !info) return E_POINTER;
  *frame = static_cast<IOleInPlaceFrame*>(this);
  // The frame pointer handed out is a counted reference that the control must release.
  AddRef();
  *document = nullptr;  // the frame is also the document window
  *pos = pos_;
  *clip = pos_;
  info->fMDIApp = FALSE;
  // The frame window is the top-level ancestor, while GetWindow answers the direct container.
  info->hwndFrame = GetAncestor(container_, GA_ROOT);
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  return S_OK;
}

STDMETHODIMP ControlSite::Scroll(SIZE) { return E_NOTIMPL; }
// Dropping the active object here stops the message loop from offering keystrokes to a control
// that is no longer UI-active.
STDMETHODIMP ControlSite::OnUIDeactivate(BOOL) {
  active_object_.Reset();
  return S_OK;
}
STDMETHODIMP ControlSite::OnInPlaceDeactivate() {
  in_place_active_ = false;
  // Released here as well, in case the control leaves without a UI deactivation; a second Reset
  // does nothing.
  active_object_.Reset();
  return S_OK;
}
STDMETHODIMP ControlSite::DiscardUndoState() { return S_OK; }
STDMETHODIMP ControlSite::DeactivateAndUndo() { return S_OK; }
STDMETHODIMP ControlSite::OnPosRectChange(LPCRECT pos) {
  if (!pos) return E_POINTER;
  pos_ = *pos;
  return S_OK;
}

// --- IOleInPlaceUIWindow and IOleInPlaceFrame ------------------------------

STDMETHODIMP ControlSite::GetBorder(LPRECT) { return INPLACE_E_NOTOOLSPACE; }
STDMETHODIMP ControlSite::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
// Null widths mean the control wants no tool space, which can be granted; any actual request is
// refused.
STDMETHODIMP ControlSite::SetBorderSpace(LPCBORDERWIDTHS widths) { return widths ? INPLACE_E_NOTOOLSPACE : S_OK; }
// A null object clears the pointer. The new reference is taken before the old one is released, so
// setting the same object again is harmless.
STDMETHODIMP ControlSite::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) {
  active_object_ = ComPtr<IOleInPlaceActiveObject>(object);
  return S_OK;
}
STDMETHODIMP ControlSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return E_NOTIMPL; }
STDMETHODIMP ControlSite::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
STDMETHODIMP ControlSite::RemoveMenus(HMENU) { return E_NOTIMPL; }
STDMETHODIMP ControlSite::SetStatusText(LPCOLESTR) { return S_OK; }
STDMETHODIMP ControlSite::EnableModeless(BOOL) { return S_OK; }
// S_FALSE says the frame did not use the keystroke.
STDMETHODIMP ControlSite::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

// --- IOleControlSite -------------------------------------------------------

STDMETHODIMP ControlSite::OnControlInfoChanged() { return S_OK; }
STDMETHODIMP ControlSite::LockInPlaceActive(BOOL) { return S_OK; }
STDMETHODIMP ControlSite::GetExtendedControl(IDispatch** control) {
  if (control) *control = nullptr;
  return E_NOTIMPL;
}

// Converts in the direction the flags name, writing to the other argument. Positions and sizes are
// scaled alike, with no origin added. If both directions are set, HIMETRIC to container wins.
STDMETHODIMP ControlSite::TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) {
  if (!himetric || !container) return E_POINTER;
  if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
    SIZE p = HimetricToPixels({himetric->x, himetric->y});
    container->x = float(p.cx);
    container->y = float(p.cy);
  } else if (flags & XFORMCOORDS_CONTAINERTOHIMETRIC) {
    // The cast drops the fraction before scaling: 10.9 becomes 10, which is 265 HIMETRIC at 96
    // dpi.
    SIZEL h = PixelsToHimetric({LONG(container->x), LONG(container->y)});
    himetric->x = h.cx;
    himetric->y = h.cy;
  } else {
    return E_INVALIDARG;
  }
  return S_OK;
}

STDMETHODIMP ControlSite::TranslateAccelerator(MSG*, DWORD) { return S_FALSE; }
STDMETHODIMP ControlSite::OnFocus(BOOL) { return S_OK; }
STDMETHODIMP ControlSite::ShowPropertyFrame() { return E_NOTIMPL; }

// --- Ambient properties ----------------------------------------------------

STDMETHODIMP ControlSite::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}
STDMETHODIMP ControlSite::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return TYPE_E_ELEMENTNOTFOUND;
}
STDMETHODIMP ControlSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  // Ambient properties are reached by their fixed DISPIDs, so no name is resolved and each id slot
  // is filled with DISPID_UNKNOWN.
  for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

// A running program: user mode, no hatching or grab handles, the container's
// colours and locale. Everything else is left to the control's default.
STDMETHODIMP ControlSite::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                 UINT*) {
  // The ambient properties are read-only: puts and method calls end here.
  if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  if (!result) return E_POINTER;
  // Initialised before the switch, so an unknown property leaves a valid empty VARIANT.
  VariantInit(result);
  switch (id) {
    case DISPID_AMBIENT_USERMODE:
      SetBool(result, true);
      return S_OK;
    case DISPID_AMBIENT_UIDEAD:
    case DISPID_AMBIENT_SHOWHATCHING:
    case DISPID_AMBIENT_SHOWGRABHANDLES:
    case DISPID_AMBIENT_MESSAGEREFLECT:
    case DISPID_AMBIENT_DISPLAYASDEFAULT:
    case DISPID_AMBIENT_SUPPORTSMNEMONICS:
      SetBool(result, false);
      return S_OK;
    case DISPID_AMBIENT_BACKCOLOR:
      V_VT(result) = VT_I4;
      // Colours travel as 32-bit integers; a COLORREF has the same layout as an OLE_COLOR holding
      // a plain RGB value.
      V_I4(result) = LONG(back_color_);
      return S_OK;
    case DISPID_AMBIENT_FORECOLOR:
      V_VT(result) = VT_I4;
      V_I4(result) = LONG(GetSysColor(COLOR_WINDOWTEXT));
      return S_OK;
    case DISPID_AMBIENT_LOCALEID:
      V_VT(result) = VT_I4;
      V_I4(result) = LONG(GetUserDefaultLCID());
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace classlib
