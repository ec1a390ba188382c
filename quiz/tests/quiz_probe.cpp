// Test helper for the quiz's window tests: looks at the windows of the
// running programs and pokes them where synthetic clicks cannot.
//   quiz_probe dump            every visible top-level window and its children
//   quiz_probe acp             the system ANSI code page
//   quiz_probe settext CLASS TEXT   sets the text of the first such child
//   quiz_probe dismiss         presses OK (or Cancel) of every dialog box
//   quiz_probe cancel          presses Cancel of every dialog box
//   quiz_probe press TEXT      clicks the first visible child window with TEXT
//   quiz_probe close TITLE     asks the top-level window with TITLE to close
//   quiz_probe kill TITLE      ends the process of every window with TITLE
// Output is UTF-8, one window a line: kind, class, text, left, top, right,
// bottom, then for list boxes the item count, item height and selected item
// (-1 for none).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], length, nullptr, nullptr);
  return out;
}

std::wstring window_text(HWND hwnd) {
  wchar_t buffer[4096];
  LRESULT length = SendMessageW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer));
  std::wstring text(buffer, length > 0 ? length : 0);
  for (wchar_t& c : text)
    if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
  return text;
}

std::wstring class_name(HWND hwnd) {
  wchar_t buffer[256];
  int length = GetClassNameW(hwnd, buffer, 256);
  return std::wstring(buffer, length);
}

void print_window(const char* kind, HWND hwnd) {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  std::wstring cls = class_name(hwnd);
  std::printf("%s\t%s\t%s\t%ld\t%ld\t%ld\t%ld", kind, utf8(cls).c_str(), utf8(window_text(hwnd)).c_str(), rc.left,
              rc.top, rc.right, rc.bottom);
  if (lstrcmpiW(cls.c_str(), L"ListBox") == 0)
    std::printf("\t%ld\t%ld\t%ld", static_cast<long>(SendMessageW(hwnd, LB_GETCOUNT, 0, 0)),
                static_cast<long>(SendMessageW(hwnd, LB_GETITEMHEIGHT, 0, 0)),
                static_cast<long>(SendMessageW(hwnd, LB_GETCURSEL, 0, 0)));
  std::printf("\n");
}

BOOL CALLBACK print_child(HWND hwnd, LPARAM) {
  if (IsWindowVisible(hwnd)) print_window(IsWindowEnabled(hwnd) ? "child" : "child-disabled", hwnd);
  return TRUE;
}

BOOL CALLBACK print_top(HWND hwnd, LPARAM) {
  if (!IsWindowVisible(hwnd)) return TRUE;
  print_window("top", hwnd);
  EnumChildWindows(hwnd, print_child, 0);
  return TRUE;
}

struct Search {
  std::wstring cls;
  HWND found = nullptr;
};

BOOL CALLBACK find_child(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (lstrcmpiW(class_name(hwnd).c_str(), search->cls.c_str()) == 0) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK find_in_top(HWND hwnd, LPARAM param) {
  if (IsWindowVisible(hwnd)) EnumChildWindows(hwnd, find_child, param);
  return reinterpret_cast<Search*>(param)->found == nullptr;
}

BOOL CALLBACK find_text(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (IsWindowVisible(hwnd) && window_text(hwnd) == search->cls) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK find_text_in_top(HWND hwnd, LPARAM param) {
  if (IsWindowVisible(hwnd)) EnumChildWindows(hwnd, find_text, param);
  return reinterpret_cast<Search*>(param)->found == nullptr;
}

BOOL CALLBACK dismiss_dialog(HWND hwnd, LPARAM cancel) {
  if (IsWindowVisible(hwnd) && class_name(hwnd) == L"#32770") {
    WORD id = GetDlgItem(hwnd, IDOK) && !cancel ? IDOK : IDCANCEL;
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
  return TRUE;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring command = argc > 1 ? argv[1] : L"dump";
  if (command == L"dump") {
    EnumWindows(print_top, 0);
  } else if (command == L"acp") {
    std::printf("%u\n", GetACP());
  } else if (command == L"settext" && argc > 3) {
    Search search{argv[2]};
    EnumWindows(find_in_top, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return 1;
    SendMessageW(search.found, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3]));
  } else if (command == L"dismiss") {
    EnumWindows(dismiss_dialog, 0);
  } else if (command == L"cancel") {
    EnumWindows(dismiss_dialog, 1);
  } else if (command == L"press" && argc > 2) {
    Search search{argv[2]};
    EnumWindows(find_text_in_top, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return 1;
    HWND target = search.found;
    if (lstrcmpiW(class_name(target).c_str(), L"Button") == 0) {
      // The notification a push button sends its parent when clicked.
      PostMessageW(GetParent(target), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(target), BN_CLICKED),
                   reinterpret_cast<LPARAM>(target));
    } else {
      // A form control clicks on a button press and release inside it.
      PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
      PostMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
  } else if (command == L"close" && argc > 2) {
    HWND hwnd = FindWindowW(nullptr, argv[2]);
    if (!hwnd) return 1;
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  } else if (command == L"kill" && argc > 2) {
    while (HWND hwnd = FindWindowW(nullptr, argv[2])) {
      DWORD pid = 0;
      GetWindowThreadProcessId(hwnd, &pid);
      HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
      if (!process) return 1;
      TerminateProcess(process, 1);
      WaitForSingleObject(process, 5000);
      CloseHandle(process);
    }
  } else {
    std::fprintf(stderr, "quiz_probe: unknown command\n");
    return 2;
  }
  return 0;
}
