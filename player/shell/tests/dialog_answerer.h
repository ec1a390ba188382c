// Dialogs answered from a helper thread while the test's thread runs their
// modal loop: for the tests under Wine that open dialogs.
#pragma once

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <functional>
#include <thread>

struct DialogSearch {
    const wchar_t* title;
    HWND found;
};

inline BOOL CALLBACK MatchVisibleDialog(HWND window, LPARAM search)
{
    auto* wanted = reinterpret_cast<DialogSearch*>(search);
    wchar_t title[64] = L"", kind[16] = L"";
    GetWindowTextW(window, title, 64);
    GetClassNameW(window, kind, 16);
    if (wcscmp(kind, L"#32770") == 0 && wcscmp(title, wanted->title) == 0 && IsWindowVisible(window)) {
        wanted->found = window;
        return FALSE;
    }
    return TRUE;
}

// Waits (30 s at most, the machine may be busy) for the thread's dialog of
// that title, then lets the answer work on it from a helper thread; when the
// answer leaves it open, the dialog is cancelled so the test's modal loop
// ends.
class DialogAnswerer {
public:
    DialogAnswerer(const wchar_t* title, std::function<void(HWND)> answer)
        : thread_([this, title, answer, owner = GetCurrentThreadId()] {
              DialogSearch search{title, nullptr};
              for (int tries = 0; tries < 600 && !search.found; ++tries) {
                  EnumThreadWindows(owner, MatchVisibleDialog, reinterpret_cast<LPARAM>(&search));
                  if (!search.found) Sleep(50);
              }
              if (!search.found) return;
              answer(search.found);
              answered = true;
              if (IsWindow(search.found) && IsWindowVisible(search.found))
                  PostMessageW(search.found, WM_COMMAND, IDCANCEL, 0);
          })
    {
    }
    ~DialogAnswerer() { thread_.join(); }
    std::atomic<bool> answered{false};

private:
    std::thread thread_;
};
