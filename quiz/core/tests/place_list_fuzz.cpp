// Any bytes as a place list: split, parse every record, append to it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quiz/core/place_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : quiz::split_lines(bytes)) {
    if (auto record = quiz::parse_place_record(line)) {
      if (record->rect.left < -999 || record->rect.left > 9999) __builtin_trap();
    }
  }
  std::string appended = quiz::append_place_record(bytes, "   1   2   3   4x");
  if (appended.size() < 19) __builtin_trap();
  return 0;
}
