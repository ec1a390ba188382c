// The place list (a quiz base): one record a line, text in the system ANSI
// code page. A record is four right-aligned four-character coordinates in
// twips of the map picture (left, top, right, bottom) and then the name:
//
//   "  30 120 250 300Нил"
//
// Everything here works on the file's own bytes, so the same rules serve the
// quiz (reading) and the editor (appending) and can be checked byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiz {

// Each coordinate field is exactly this wide.
constexpr std::size_t kFieldWidth = 4;
// The quiz shows at most this many characters of a name.
constexpr std::size_t kShownNameLength = 40;

struct PlaceRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct PlaceRecord {
  PlaceRect rect;
  std::string name;  // ANSI bytes, whole (the quiz cuts it for display)
};

// Splits file bytes into lines. CR LF, CR and LF each end a line; a final
// line terminator does not start another line, so "a\r\nb\r\n" is two lines
// and an empty file has none.
std::vector<std::string> split_lines(std::string_view bytes);

// Reads one record; nothing when a coordinate field is not a whole number
// or the line is shorter than the four fields.
std::optional<PlaceRecord> parse_place_record(std::string_view line);

// One coordinate as its field: padded on the left with blanks to four
// characters; nothing when the value needs more than four.
std::optional<std::string> format_coordinate(double value);

// A record for the rectangle at (left, top) of the given size, as the editor
// writes it; nothing when a coordinate is not whole or needs more than four
// characters (it would break the fixed columns).
std::optional<std::string> format_place_record(double left, double top, double width, double height,
                                               std::string_view name);

// The editor's append rule: the old lines joined by CR LF (empty lines before
// the first non-empty one dropped), CR LF and the record, and a final CR LF.
std::string append_place_record(std::string_view old_bytes, std::string_view record);

// A base name the editor may create: a plain file name (without ".txt") that
// stays inside the data folder.
bool is_plain_base_name(std::wstring_view name);

}  // namespace quiz
