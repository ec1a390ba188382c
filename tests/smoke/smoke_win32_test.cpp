// The Windows build runs under Wine with a registry and a display.
#include <gtest/gtest.h>
#include <windows.h>

TEST(Win32, RegistryRoundTrip) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\QuorvanSmoke", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // size tells the query how many bytes back can hold, 4 for a DWORD, and must be set before the
  // call.
  DWORD value = 42, back = 0, size = sizeof back;
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, L"answer", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value));
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"answer", nullptr, nullptr, reinterpret_cast<BYTE*>(&back), &size));
  EXPECT_EQ(42u, back);
  RegCloseKey(key);
  // Removing the key leaves the user's registry as it was, and makes the next run create it anew.
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuorvanSmoke");
}

TEST(Win32, WindowIsCreatedAndPainted) {
  HWND wnd = CreateWindowExW(0, L"STATIC", L"smoke", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, wnd);
  // A zeroed rectangle makes a failed GetClientRect fail the check too. Client coordinates start
  // at 0, so right is the width.
  RECT rc{};
  GetClientRect(wnd, &rc);
  EXPECT_GT(rc.right, 0);
  DestroyWindow(wnd);
}
