// The window base: objects found again from their windows, windows taken
// over from elsewhere, and messages offered to ancestors before dispatch.
#include <gtest/gtest.h>

#include "window.h"

namespace {

class CountingWindow : public classlib::Window {
 public:
  int key_downs = 0;
  int pre_translated = 0;
  bool eat_keys = false;

  bool PreTranslateMessage(MSG* msg) override {
    if (msg->message != WM_KEYDOWN) return false;
    ++pre_translated;
    return eat_keys;
  }

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_KEYDOWN) ++key_downs;
    return DefaultHandling(msg, wparam, lparam);
  }
};

TEST(Window, AncestorsSeeQueuedMessagesFirstAndMayKeepThem) {
  CountingWindow frame;
  classlib::WindowCreateArgs args;
  args.style = WS_OVERLAPPEDWINDOW;
  ASSERT_TRUE(frame.Create(args));
  EXPECT_EQ(&frame, classlib::Window::FromHandle(frame.hwnd()));

  // A child of a system class, taken over after creation.
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame.hwnd(), nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, child);
  CountingWindow taken;
  ASSERT_TRUE(taken.Attach(child));

  for (bool eat : {false, true}) {
    frame.eat_keys = eat;
    int before = taken.key_downs;
    PostMessageW(child, WM_KEYDOWN, 'A', 0);
    classlib::PumpMessagesUntil([] { return false; }, 100);
    EXPECT_EQ(eat ? before : before + 1, taken.key_downs) << (eat ? "kept" : "passed on");
  }
  EXPECT_EQ(2, frame.pre_translated);
  EXPECT_EQ(2, taken.pre_translated);  // the target itself is asked first

  taken.Detach();
  EXPECT_EQ(nullptr, classlib::Window::FromHandle(child));
  frame.Destroy();
  EXPECT_EQ(nullptr, frame.hwnd());
}

}  // namespace
