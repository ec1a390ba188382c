// The window base of our class library: an object per HWND, found again in
// the window procedure, with one virtual message handler. FrameWindow is the
// smallest top-level window that can carry a hosted control.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <functional>

namespace classlib {

class ControlHost;

struct WindowCreateArgs {
  const wchar_t* title = L"";
  DWORD style = WS_OVERLAPPEDWINDOW;
  DWORD ex_style = 0;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
  HWND parent = nullptr;
  UINT id = 0;  // child windows only
  // A class registered with Window::RegisterClassNamed; null: the library's own.
  const wchar_t* class_name = nullptr;
};

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  bool Create(const WindowCreateArgs& args);
  void Destroy();
  HWND hwnd() const { return hwnd_; }

  // Takes over a window made elsewhere (a control's own window, say): its
  // messages come to OnMessage first, and DefaultHandling hands them to the
  // window's original procedure. Detach gives the window back.
  bool Attach(HWND hwnd);
  void Detach();

  // The object behind a window made by this class, or null.
  static Window* FromHandle(HWND hwnd);

  // Registers a window class of the caller's own look (class style, icon,
  // cursor, background) whose windows are run by this library. True when it
  // is registered, now or before.
  static bool RegisterClassNamed(const wchar_t* name, UINT class_style, HICON icon, HCURSOR cursor,
                                 HBRUSH background);

  // Offered every queued message for this window or its descendants before
  // it is dispatched (keyboard accelerators, say); true keeps it from being
  // dispatched. Windows nearer the target are asked first.
  virtual bool PreTranslateMessage(MSG* msg) { return false; }

 protected:
  // Every message comes here first; the default is the system's handling.
  virtual LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT DefaultHandling(UINT msg, WPARAM wparam, LPARAM lparam);
  // Called last, after the window's final message (WM_NCDESTROY) has been
  // handled and the object forgotten: an object that owns itself may delete
  // itself here.
  virtual void PostNcDestroy() {}

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  HWND hwnd_ = nullptr;
  WNDPROC original_proc_ = nullptr;  // set while attached to a window of another class
};

// A top-level window whose client area is given to one hosted control, which
// follows the window's size. Closing it ends the message loop when asked to.
class FrameWindow : public Window {
 public:
  void SetClientControl(ControlHost* control);  // not owned
  void SetQuitOnDestroy(bool quit) { quit_on_destroy_ = quit; }
  RECT ClientRect() const;

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  ControlHost* control_ = nullptr;
  bool quit_on_destroy_ = false;
};

// OLE for the calling thread, for as long as the object lives.
class OleSession {
 public:
  OleSession() : result_(OleInitialize(nullptr)) {}
  ~OleSession() {
    if (SUCCEEDED(result_)) OleUninitialize();
  }
  OleSession(const OleSession&) = delete;
  OleSession& operator=(const OleSession&) = delete;
  bool ok() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

// Offers a queued message to the Window objects of its target and the
// target's ancestors; true when one of them took it.
bool PreTranslateThreadMessage(MSG* msg);

// Runs the thread's message loop until WM_QUIT; answers its exit code.
int RunMessageLoop();

// The same, calling on_idle (with the count of idle calls since the last
// message) whenever the queue is empty, for as long as it answers true.
int RunMessageLoopWithIdle(const std::function<bool(long idle_count)>& on_idle);

// Dispatches messages until done() answers true or the time runs out;
// answers done()'s last value. For waits that must keep windows alive.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeout_ms);

}  // namespace classlib
