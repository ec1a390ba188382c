// Shared by the tests that run the stand-in control under Wine: where the
// control file is, scratch files, and writing test movies.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "swf_writer.h"

namespace flashctl_test {

// The folder of the running test program, ending in a backslash; the
// control file is built beside it.
inline std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

inline std::wstring OcxPath() { return ProgramFolder() + L"flashctl.ocx"; }

// A file name in the temporary folder, unique to this process.
inline std::wstring ScratchPath(const std::wstring& name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"qv_flashctl_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
}

inline bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

inline std::string ReadText(const std::wstring& path) {
  std::string text;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  fclose(f);
  return text;
}

// The movie most tests use: background 0x2080C0, three frames; frame 0 sends
// fscommand("Zelph_Run", "Initialize"), frame 1 (label "second") calls the
// host with an ExternalInterface request whose reply lands in "reply",
// frame 2 sends fscommand("done", "").
inline std::vector<uint8_t> StandardMovie(bool compressed = false, uint16_t frame_rate = 30 << 8) {
  swf::WriterOptions options;
  options.compressed = compressed;
  options.frame_rate = frame_rate;
  swf::Writer w(options);
  w.set_background(0x2080C0);
  w.get_url("FSCommand:Zelph_Run", "Initialize");
  w.show_frame();
  w.frame_label("second");
  w.get_url("FlashCall:<invoke name=\"hostFunction\" returntype=\"xml\"><arguments><string>hi</string></arguments></invoke>",
            "reply");
  w.show_frame();
  w.get_url("FSCommand:done", "");
  w.show_frame();
  return w.finish();
}

constexpr uint32_t kStandardBackground = 0x2080C0;

}  // namespace flashctl_test
