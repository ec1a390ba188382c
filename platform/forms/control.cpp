// The control base: window creation, the HWND-to-object link, mouse events
// in twips with capture, and painting for our own window class.
#include "platform/forms/forms.h"

#include <windowsx.h>

namespace forms {

static const wchar_t kControlClass[] = L"QvFormsControl";

static Control* control_from(HWND hwnd) {
  return reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Ties each window of our class to its object. Messages that arrive before WM_NCCREATE or after
// WM_NCDESTROY find no object and get default handling.
LRESULT CALLBACK control_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* control = static_cast<Control*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    // Set before on_message first runs, because that method passes hwnd_ to DefWindowProcW even
    // while the window is being created.
    control->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  }
  Control* control = control_from(hwnd);
  if (!control) return DefWindowProcW(hwnd, message, wparam, lparam);
  try {
    LRESULT result = control->on_message(message, wparam, lparam);
    // The last message a window gets. Clearing both links afterwards keeps the destructor from
    // touching a dead handle.
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      control->hwnd_ = nullptr;
    }
    return result;
  } catch (...) {
    // No exception may cross the window procedure.
    runtime_error(L"Out of memory");
  }
}

static void register_control_class() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = control_window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kControlClass;
  RegisterClassW(&wc);
  registered = true;
}

// A standard control does not run our window procedure, so its hwnd_ is not cleared when Windows
// destroys it. Comparing the back link also rejects a handle that has since been reused for
// another window.
Control::~Control() {
  // A child may be gone with its parent already.
  if (hwnd_ && IsWindow(hwnd_) && control_from(hwnd_) == this) {
    // Unlinked first, so that messages sent by DestroyWindow do not reach an object whose derived
    // part is already gone.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

// A null window_class selects our own class. Bounds are in twips and converted to pixels here.
void Control::create(Control* parent, LPCWSTR window_class, DWORD style, DWORD ex_style, const Rect& bounds,
                     std::wstring_view text) {
  register_control_class();
  parent_ = parent;
  bounds_ = bounds;
  std::wstring caption(text);
  HWND parent_hwnd = parent ? parent->hwnd() : nullptr;
  if (parent_hwnd) style |= WS_CHILD | WS_CLIPSIBLINGS;
  // A top-level window goes where Windows places new windows.
  int x = parent_hwnd ? to_pixels(bounds.left) : CW_USEDEFAULT;
  int y = parent_hwnd ? to_pixels(bounds.top) : CW_USEDEFAULT;
  // Our own class receives this as the creation parameter and is linked during the call; a
  // standard class gets null and is linked once the call returns.
  HWND hwnd = CreateWindowExW(ex_style, window_class ? window_class : kControlClass, caption.c_str(), style,
                              x, y, to_pixels(bounds.width),
                              to_pixels(bounds.height), parent_hwnd, nullptr, GetModuleHandleW(nullptr),
                              window_class ? nullptr : this);
  if (!hwnd) runtime_error(L"Cannot create a window");
  // Windows puts a new child below its siblings; the form system puts the
  // newest control on top.
  if (parent_hwnd) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (window_class) {
    // A standard control: its notifications reach us through the parent.
    hwnd_ = hwnd;
    // Lets the parent's WM_COMMAND handler find this object from the window handle.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
}

void Control::set_visible(bool visible) { ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE); }

// Reads the control's own style bit, so a shown control on a hidden parent still counts as
// visible; IsWindowVisible would say no.
bool Control::visible() const { return (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }

// Changes only the flag: the window keeps receiving mouse messages, and handle_mouse holds back
// the callbacks.
void Control::set_enabled(bool enabled) { enabled_ = enabled; }

void Control::move(const Rect& bounds) {
  bounds_ = bounds;
  MoveWindow(hwnd_, to_pixels(bounds.left), to_pixels(bounds.top), to_pixels(bounds.width),
             to_pixels(bounds.height), TRUE);
}

void Control::set_text(std::wstring_view text) {
  SetWindowTextW(hwnd_, std::wstring(text).c_str());
  repaint();
}

std::wstring Control::text() const {
  // One extra character for the terminator that GetWindowTextW writes; the resize then trims to
  // the length really copied.
  std::wstring text(GetWindowTextLengthW(hwnd_) + 1, L'\0');
  text.resize(GetWindowTextW(hwnd_, &text[0], static_cast<int>(text.size())));
  return text;
}

// Keeps the pointer, not a copy; it is used from the next WM_SETCURSOR on.
void Control::set_mouse_pointer(LPCWSTR cursor) { cursor_ = cursor; }

void Control::repaint() { InvalidateRect(hwnd_, nullptr, TRUE); }

void Control::paint_background(HDC dc) { paint_parent_background(dc); }

// Gives a see-through look by having the parent paint into this control's DC. For a child at (40,
// 30) the origin moves by (-40, -30), so that spot of the parent lands on the child's corner.
// Without a parent nothing is drawn.
void Control::paint_parent_background(HDC dc) {
  if (!parent_) return;
  RECT rc;
  GetWindowRect(hwnd_, &rc);
  MapWindowPoints(HWND_DESKTOP, parent_->hwnd(), reinterpret_cast<POINT*>(&rc), 2);
  POINT old;
  OffsetViewportOrgEx(dc, -rc.left, -rc.top, &old);
  parent_->paint_background(dc);
  // Restored so that the control's own drawing starts at its corner again.
  SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

void Control::paint(HDC dc) { paint_background(dc); }

MouseEvent Control::mouse_event(UINT message, LPARAM lparam) const {
  MouseEvent event;
  switch (message) {
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: event.button = Button::right; break;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: event.button = Button::middle; break;
    default: event.button = Button::left; break;
  }
  // The signed macros matter during capture, when the pointer may be left of or above the control
  // and the coordinates are negative.
  event.x = to_twips(GET_X_LPARAM(lparam));
  event.y = to_twips(GET_Y_LPARAM(lparam));
  return event;
}

LRESULT Control::handle_mouse(UINT message, WPARAM wparam, LPARAM lparam) {
  MouseEvent event = mouse_event(message, lparam);
  switch (message) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
      // Like the form system, the control under the button keeps the mouse.
      SetCapture(hwnd_);
      if (enabled_ && on_mouse_down) on_mouse_down(event);
      break;
    case WM_MOUSEMOVE:
      if (enabled_ && on_mouse_move) on_mouse_move(event);
      break;
    default: {  // a button went up
      // Read before ReleaseCapture, which would make the answer false.
      bool had_capture = GetCapture() == hwnd_;
      // On a button-up message wparam lists the buttons still held, so capture lasts until the
      // last one is released.
      if (!(wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) ReleaseCapture();
      if (enabled_ && on_mouse_up) on_mouse_up(event);
      RECT rc;
      GetClientRect(hwnd_, &rc);
      POINT pt{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      // A click needs the left button, capture from an earlier press, and a release inside the
      // control. It follows on_mouse_up.
      if (message == WM_LBUTTONUP && had_capture && PtInRect(&rc, pt) && enabled_ && on_click) on_click();
      break;
    }
  }
  return 0;
}

LRESULT Control::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
      return handle_mouse(message, wparam, lparam);
    case WM_SETCURSOR:
      // Limited to the client area, so borders keep their sizing cursors.
      if (cursor_ && LOWORD(lparam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, cursor_));
        return TRUE;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT paints everything, without flicker
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also validates the update region; without it Windows would keep sending
      // WM_PAINT.
      HDC dc = BeginPaint(hwnd_, &ps);
      paint(dc);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_COMMAND:
      // lparam is zero for menus and accelerators, which go to default handling. Otherwise it is
      // the child's window, and the high word of wparam is its notification code, such as
      // BN_CLICKED.
      if (lparam) {
        if (Control* child = control_from(reinterpret_cast<HWND>(lparam))) child->on_command(HIWORD(wparam));
        return 0;
      }
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace forms
