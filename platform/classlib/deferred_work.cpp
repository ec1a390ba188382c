#include "deferred_work.h"

#include <deque>
#include <utility>

#include "window.h"

namespace classlib {

namespace {

constexpr UINT kRunDeferredWork = WM_APP + 0x3F1;

// The hidden window of one thread: its message runs the queue.
class DeferredWorkWindow : public Window {
 public:
  bool Post() {
    if (!hwnd() && !Open()) return false;
    if (posted_) return true;
    posted_ = PostMessageW(hwnd(), kRunDeferredWork, 0, 0) != FALSE;
    return posted_;
  }

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg != kRunDeferredWork) return DefaultHandling(msg, wparam, lparam);
    posted_ = false;
    RunDeferredWork();
    return 0;
  }

 private:
  bool Open() {
    WindowCreateArgs args;
    args.style = 0;
    args.parent = HWND_MESSAGE;
    return Create(args);
  }
  bool posted_ = false;
};

struct DeferredQueue {
  std::deque<std::function<void()>> work;
  DeferredWorkWindow window;
};

DeferredQueue& Queue() {
  static thread_local DeferredQueue queue;
  return queue;
}

}  // namespace

void DoLater(std::function<void()> work) {
  if (!work) return;
  try {
    DeferredQueue& queue = Queue();
    queue.work.push_back(std::move(work));
    queue.window.Post();  // without a window the work waits for RunDeferredWork
  } catch (...) {
    // Out of memory inside a finaliser: the teardown is dropped rather than
    // anything unwinding into the collector.
  }
}

void DestroyWindowLater(HWND window) {
  if (!window) return;
  DoLater([window] {
    if (IsWindow(window)) DestroyWindow(window);
  });
}

void RunDeferredWork() {
  DeferredQueue& queue = Queue();
  while (!queue.work.empty()) {
    std::function<void()> work = std::move(queue.work.front());
    queue.work.pop_front();
    try {
      work();
    } catch (...) {
      // Nothing unwinds into the window procedure; the piece is dropped.
    }
  }
}

size_t DeferredWorkCount() { return Queue().work.size(); }

}  // namespace classlib
