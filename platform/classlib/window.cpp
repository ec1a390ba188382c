/*
 * Ties a C++ object to each window handle and runs the thread's message loops. Create passes the
 * object through CreateWindowExW and WindowProc stores it as a window property at WM_NCCREATE;
 * Attach puts the same property on an existing window and swaps its procedure. After that
 * WindowProc finds the object, calls OnMessage, and breaks the link in both directions at
 * WM_NCDESTROY. The loops offer each queued message to PreTranslateMessage, from the target up
 * through its parents, before they dispatch it.
 */
#include "window.h"

#include "callback_guard.h"
#include "control_host.h"

namespace classlib {
namespace {

constexpr wchar_t kWindowClass[] = L"QvClassLibWindow";
// The object behind a window lives in a window property, so windows of other
// classes keep their own GWLP_USERDATA when we attach to them.
constexpr wchar_t kObjectProperty[] = L"QvClassLibWindowObject";

bool RegisterWindowClass(WNDPROC proc) {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSW wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kWindowClass;
  // A failed registration leaves the flag false, so the next Create tries again.
  registered = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return registered;
}

}  // namespace

Window::~Window() {
  // An attached window belongs to someone else and outlives the object; a created one dies with
  // it. Virtual calls made from here reach only Window's own versions, so a derived class that
  // must see WM_DESTROY has to call Destroy before its own destructor ends.
  if (original_proc_) {
    Detach();
  } else {
    Destroy();
  }
}

bool Window::RegisterClassNamed(const wchar_t* name, UINT class_style, HICON icon, HCURSOR cursor,
                                HBRUSH background) {
  WNDCLASSW wc = {};
  wc.style = class_style;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = icon;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool Window::Create(const WindowCreateArgs& a) {
  if (hwnd_) return false;
  if (!a.class_name && !RegisterWindowClass(WindowProc)) return false;
  // Windows uses one parameter for both: a child window takes its id there, other windows a menu.
  HMENU menu_or_id = (a.style & WS_CHILD) ? reinterpret_cast<HMENU>(UINT_PTR(a.id)) : nullptr;
  // The returned handle is not needed: WM_NCCREATE sets hwnd_ during this call, and if creation
  // fails later, WM_NCDESTROY clears it again.
  CreateWindowExW(a.ex_style, a.class_name ? a.class_name : kWindowClass, a.title, a.style, a.x, a.y, a.width, a.height, a.parent, menu_or_id,
                  GetModuleHandleW(nullptr), this);
  return hwnd_ != nullptr;
}

void Window::Destroy() {
  if (hwnd_) DestroyWindow(hwnd_);
}

bool Window::Attach(HWND hwnd) {
  if (hwnd_ || !hwnd || FromHandle(hwnd)) return false;
  // The property goes on before the procedure is swapped, so WindowProc finds the object from its
  // first message.
  if (!SetPropW(hwnd, kObjectProperty, this)) return false;
  hwnd_ = hwnd;
  original_proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::WindowProc)));
  return true;
}

void Window::Detach() {
  if (!hwnd_ || !original_proc_) return;
  // The old procedure returns first; with the property gone earlier, a message in between would
  // reach WindowProc without an object and go to DefWindowProcW.
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_proc_));
  RemovePropW(hwnd_, kObjectProperty);
  hwnd_ = nullptr;
  original_proc_ = nullptr;
}

Window* Window::FromHandle(HWND hwnd) { return static_cast<Window*>(GetPropW(hwnd, kObjectProperty)); }

LRESULT Window::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) { return DefaultHandling(msg, wparam, lparam); }

LRESULT Window::DefaultHandling(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (original_proc_) return CallWindowProcW(original_proc_, hwnd_, msg, wparam, lparam);
  return DefWindowProcW(hwnd_, msg, wparam, lparam);
}

LRESULT CALLBACK Window::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    if (self && !FromHandle(hwnd)) {
      self->hwnd_ = hwnd;
      SetPropW(hwnd, kObjectProperty, self);
    }
  }
  Window* self = FromHandle(hwnd);
  if (!self) return DefWindowProcW(hwnd, msg, wparam, lparam);
  LRESULT result = 0;
  const bool handled = GuardCallback("Window::WindowProc", false, [&] {
    result = self->OnMessage(msg, wparam, lparam);
    return true;
  });
  // The lambda answers true whenever OnMessage returns, so this runs only after a failure.
  if (!handled) result = self->DefaultHandling(msg, wparam, lparam);
  if (msg == WM_NCDESTROY) {
    // The window is gone: forget it (an attached window's original procedure
    // has seen WM_NCDESTROY through DefaultHandling already).
    RemovePropW(hwnd, kObjectProperty);
    self->hwnd_ = nullptr;
    self->original_proc_ = nullptr;
    // PostNcDestroy may delete the object, so self must not be touched after it; result is a local
    // for that reason.
    self->PostNcDestroy();
  }
  return result;
}

void FrameWindow::SetClientControl(ControlHost* control) {
  control_ = control;
  // A window that already has its size may send no WM_SIZE, so the control is fitted at once.
  if (control_ && hwnd()) control_->Resize(ClientRect());
}

RECT FrameWindow::ClientRect() const {
  RECT r = {0, 0, 0, 0};
  if (hwnd()) GetClientRect(hwnd(), &r);
  return r;
}

LRESULT FrameWindow::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_SIZE:
      if (control_) control_->Resize(ClientRect());
      return 0;
    case WM_ERASEBKGND:
      if (control_ && control_->window()) return 1;  // the control covers the client area
      break;
    case WM_DESTROY:
      // WM_DESTROY reaches a parent before its children are destroyed, so the control can still
      // close in good order.
      if (control_) control_->Destroy();
      if (quit_on_destroy_) PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefaultHandling(msg, wparam, lparam);
}

bool PreTranslateThreadMessage(MSG* msg) {
  // GetParent also answers the owner of a popup, so the walk goes on from a dialog to its owner.
  // Plain windows on the way are skipped.
  for (HWND h = msg->hwnd; h; h = GetParent(h)) {
    Window* w = Window::FromHandle(h);
    if (!w) continue;
    // A failure dispatches the message as if nobody had looked.
    if (GuardCallback("Window::PreTranslateMessage", false, [&] { return w->PreTranslateMessage(msg); })) return true;
  }
  return false;
}

// One queued message: offered for pre-translation, then dispatched.
static void DispatchQueued(MSG* msg) {
  if (PreTranslateThreadMessage(msg)) return;
  TranslateMessage(msg);
  DispatchMessageW(msg);
}

int RunMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchQueued(&msg);
  return int(msg.wParam);
}

int RunMessageLoopWithIdle(const std::function<bool(long)>& on_idle) {
  MSG msg;
  long idle_count = 0;
  for (;;) {
    while (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      // After a message the calls get 0, 1, 2 and so on. If on_idle(1) answers false the thread
      // sleeps; a wake-up that leaves nothing queued makes the next call on_idle(2).
      if (!on_idle(idle_count++)) {
        WaitMessage();
        break;
      }
    }
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
    if (msg.message == WM_QUIT) return int(msg.wParam);
    DispatchQueued(&msg);
    idle_count = 0;
  }
}

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  while (!done()) {
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 0x20,
    // or 32 ms.
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeout_ms) return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeout_ms - elapsed, QS_ALLINPUT);
    // done() is asked after every message: a window that keeps posting to
    // itself must not hold the wait past its answer or its time.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(int(msg.wParam));  // leave it for the real loop
        return done();
      }
      DispatchQueued(&msg);
      if (done()) return true;
      if (GetTickCount() - start >= timeout_ms) return done();
    }
  }
  return true;
}

}  // namespace classlib
