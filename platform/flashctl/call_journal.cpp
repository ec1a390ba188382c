#include "call_journal.h"

#include <cstdio>

namespace flashctl {

CallJournal::CallJournal() {
  wchar_t path[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"QV_FLASHCTL_JOURNAL", path, MAX_PATH);
  if (n > 0 && n < MAX_PATH) path_.assign(path, n);
}

void CallJournal::Append(std::wstring* line, const wchar_t* text) {
  if (!text) {
    *line += L"null";
    return;
  }
  *line += L'"';
  *line += text;
  *line += L'"';
}

void CallJournal::Append(std::wstring* line, double value) {
  wchar_t buf[64];
  swprintf(buf, 64, L"%g", value);
  *line += buf;
}

// Opened and closed for each line, so the file is complete whenever a test
// reads it, even while the control is still alive.
void CallJournal::Write(const std::wstring& line) {
  std::wstring text = line + L"\n";
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), &utf8[0], bytes, nullptr, nullptr);
  HANDLE file = CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, utf8.data(), DWORD(utf8.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace flashctl
