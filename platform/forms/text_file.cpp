// Whole-file input and output.
#include "platform/forms/forms.h"

namespace forms {

// Place lists are small; anything larger is not one.
constexpr DWORD kMaxFileSize = 64u * 1024 * 1024;

std::optional<std::string> read_file_bytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  std::optional<std::string> bytes;
  if (size != INVALID_FILE_SIZE && high == 0 && size <= kMaxFileSize) {
    std::string data(size, '\0');
    DWORD read = 0;
    if (size == 0 || (ReadFile(file, &data[0], size, &read, nullptr) && read == size)) bytes = std::move(data);
  }
  CloseHandle(file);
  return bytes;
}

// Writes over the file from its start and cuts it after the new bytes, so a
// failed write never leaves it emptied first.
bool write_file_bytes(const std::wstring& path, std::string_view bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                              written == bytes.size());
  ok = ok && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

bool create_new_file(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace forms
