/*
 * Reads and writes place records, text lines that hold four right-aligned coordinates of
 * kFieldWidth characters and then a name. Parsing and formatting mirror each other, with optional
 * results standing for input that does not fit the layout. append_place_record rebuilds a whole
 * list with one record added, and is_plain_base_name separately checks that a name can serve as a
 * Windows file name.
 */
#include "quiz/core/place_list.h"

#include <cmath>

namespace quiz {

std::vector<std::string> split_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    // Takes "\r\n" as one line end, so "a\r\nb" does not gain an empty line in the middle.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last line end is a line too, but a final line end adds no empty one.
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

// A field is blanks, an optional minus sign and one to four digits, blanks.
static std::optional<int> parse_field(std::string_view field) {
  std::size_t i = 0, end = field.size();
  while (i < end && field[i] == ' ') ++i;
  while (end > i && field[end - 1] == ' ') --end;
  bool negative = i < end && field[i] == '-';
  if (negative) ++i;
  // Blank fields and a lone minus sign stop here instead of reading as 0.
  if (i == end) return std::nullopt;
  int value = 0;
  for (; i < end; ++i) {
    if (field[i] < '0' || field[i] > '9') return std::nullopt;
    value = value * 10 + (field[i] - '0');
  }
  return negative ? -value : value;
}

std::optional<PlaceRecord> parse_place_record(std::string_view line) {
  if (line.size() < 4 * kFieldWidth) return std::nullopt;
  int values[4];
  for (std::size_t f = 0; f < 4; ++f) {
    auto value = parse_field(line.substr(f * kFieldWidth, kFieldWidth));
    if (!value) return std::nullopt;
    values[f] = *value;
  }
  PlaceRecord record;
  // With four-character fields, "  10  20 110  70Oslo" gives 10, 20, 110, 70 and the name "Oslo".
  // The name is taken as it is, blanks included, and may be empty.
  record.rect = {values[0], values[1], values[2], values[3]};
  record.name = std::string(line.substr(4 * kFieldWidth));
  return record;
}

std::optional<std::string> format_coordinate(double value) {
  // The range holds the whole numbers that fit in four characters, which keeps the cast in range
  // and the padding length below from wrapping around.
  if (!std::isfinite(value) || value != std::floor(value) || value < -999 || value > 9999) return std::nullopt;
  std::string text = std::to_string(static_cast<int>(value));
  return std::string(kFieldWidth - text.size(), ' ') + text;
}

std::optional<std::string> format_place_record(double left, double top, double width, double height,
                                               std::string_view name) {
  std::string record;
  // Right and bottom are checked after the addition: left 9000 with width 2000 gives 11000 and is
  // refused, though each number alone would fit.
  for (double value : {left, top, left + width, top + height}) {
    auto field = format_coordinate(value);
    if (!field) return std::nullopt;
    record += *field;
  }
  record += name;
  return record;
}

std::string append_place_record(std::string_view old_bytes, std::string_view record) {
  std::string text;
  for (const std::string& line : split_lines(old_bytes)) {
    // Empty lines at the start vanish because text is still empty; later ones are kept. Old line
    // ends of any kind become "\r\n".
    if (text.empty())
      text = line;
    else
      text += "\r\n" + line;
  }
  if (!text.empty()) text += "\r\n";
  text += record;
  text += "\r\n";
  return text;
}

static bool is_device_name(std::wstring_view stem) {
  static const wchar_t* const devices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"COM1", L"COM2", L"COM3", L"COM4",
                                           L"COM5", L"COM6", L"COM7", L"COM8", L"COM9", L"LPT1", L"LPT2",
                                           L"LPT3", L"LPT4", L"LPT5", L"LPT6", L"LPT7", L"LPT8", L"LPT9"};
  for (const wchar_t* device : devices) {
    std::wstring_view d(device);
    if (stem.size() != d.size()) continue;
    bool same = true;
    // Clearing bit 0x20 turns lower case into upper case but also alters digits, so the second
    // comparison is what matches the 1 in "com1".
    for (std::size_t i = 0; i < d.size() && same; ++i) same = (stem[i] & ~0x20) == d[i] || stem[i] == d[i];
    if (same) return true;
  }
  return false;
}

bool is_plain_base_name(std::wstring_view name) {
  if (name.empty() || name.size() > 200) return false;
  for (wchar_t c : name) {
    if (c < 32 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) return false;
  }
  // Windows drops trailing dots and blanks, which would make another name.
  if (name.back() == L'.' || name.back() == L' ' || name.front() == L' ') return false;
  // Only the part before the first dot counts, so "nul.txt" is refused while "console" passes.
  return !is_device_name(name.substr(0, name.find(L'.')));
}

}  // namespace quiz
