// Optional record of every call the control receives, one line per call,
// appended to the file named by QV_FLASHCTL_JOURNAL (UTF-8). Tests read it
// to see what the player asked of the control and in which order.
#pragma once

#include <windows.h>

#include <string>

namespace flashctl {

class CallJournal {
 public:
  CallJournal();
  bool enabled() const { return !path_.empty(); }

  // Writes "name(arg, arg, ...)". Texts are quoted; a null BSTR shows as null.
  // Never throws: a line that cannot be built is dropped.
  template <typename... Args>
  void Log(const wchar_t* name, const Args&... args) noexcept {
    if (!enabled()) return;
    try {
      std::wstring line = name;
      line += L'(';
      int index = 0;
      ((line += (index++ ? L", " : L""), Append(&line, args)), ...);
      line += L')';
      Write(line);
    } catch (...) {
    }
  }

 private:
  static void Append(std::wstring* line, const wchar_t* text);
  static void Append(std::wstring* line, const std::wstring& text) { Append(line, text.c_str()); }
  static void Append(std::wstring* line, long value) { *line += std::to_wstring(value); }
  static void Append(std::wstring* line, int value) { *line += std::to_wstring(value); }
  static void Append(std::wstring* line, short value) { *line += std::to_wstring(value); }
  static void Append(std::wstring* line, double value);
  void Write(const std::wstring& line);

  std::wstring path_;
};

}  // namespace flashctl
