/*
 * Checks the place list rules on exact bytes: splitting, parsing, formatting, appending and the
 * names a new base may have. The tables pair an input with the expected result, and a failing case
 * prints its input. The Cyrillic name is written as byte escapes, so the expected bytes don't
 * depend on the encoding of the source.
 */
#include <gtest/gtest.h>

#include "quiz/core/place_list.h"

using quiz::PlaceRect;

namespace {

// "Нил" in code page 1251.
const std::string kNile = "\xCD\xE8\xEB";

// No bytes give no line, but a lone CR LF gives one empty line; leading and inner blank lines are
// kept, so they count as lines.
TEST(PlaceList, SplitLines) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\r\n", {""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\r\n\r\na", {"", "", "a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lines, quiz::split_lines(c.bytes)) << c.bytes;
}

// Columns decide, not blanks: sixteen nines read as four fields of 9999, and a field may also be
// padded on the right. The short line has 15 characters, one less than the four fields need.
TEST(PlaceList, ParseRecords) {
  struct Case {
    std::string line;
    bool valid;
    PlaceRect rect;
    std::string name;
  } cases[] = {
      {"  30 120 250 300" + kNile, true, {30, 120, 250, 300}, kNile},
      {"9999999999999999x", true, {9999, 9999, 9999, 9999}, "x"},
      {"-999 -10  -5   0neg", true, {-999, -10, -5, 0}, "neg"},
      {"   1   2   3   4", true, {1, 2, 3, 4}, ""},
      {"1   2   3   4   left-aligned", true, {1, 2, 3, 4}, "left-aligned"},
      {"  30 120 250 30", false, {}, ""},          // short line
      {"", false, {}, ""},                         // empty line
      {"  30 1a0 250 300x", false, {}, ""},        // not a number
      {"  30     250 300x", false, {}, ""},        // blank field
      {"  30 120 2.5 300x", false, {}, ""},        // fraction
      {"  30 120 - 5 300x", false, {}, ""},        // sign apart from digits
  };
  for (const Case& c : cases) {
    auto record = quiz::parse_place_record(c.line);
    ASSERT_EQ(c.valid, record.has_value()) << c.line;
    if (!record) continue;
    EXPECT_EQ(c.rect.left, record->rect.left) << c.line;
    EXPECT_EQ(c.rect.top, record->rect.top) << c.line;
    EXPECT_EQ(c.rect.right, record->rect.right) << c.line;
    EXPECT_EQ(c.rect.bottom, record->rect.bottom) << c.line;
    EXPECT_EQ(c.name, record->name) << c.line;
  }
}

TEST(PlaceList, LongNamesAreKeptWhole) {
  std::string name(55, 'n');
  auto record = quiz::parse_place_record("   1   2   3   4" + name);
  ASSERT_TRUE(record);
  EXPECT_EQ(name, record->name);
}

// The limits follow from the field width: 9999 and -999 fill it, while 10000 and -1000 need five
// characters.
TEST(PlaceList, FormatCoordinates) {
  struct Case {
    double value;
    const char* field;  // nullptr: refused
  } cases[] = {
      {0, "   0"},     {45, "  45"},    {9999, "9999"},    {-999, "-999"},  {-5, "  -5"},
      {10000, nullptr}, {-1000, nullptr}, {12.5, nullptr}, {0.25, nullptr},
  };
  for (const Case& c : cases) {
    auto field = quiz::format_coordinate(c.value);
    if (c.field)
      EXPECT_EQ(std::string(c.field), field.value_or("refused")) << c.value;
    else
      EXPECT_FALSE(field) << c.value;
  }
}

TEST(PlaceList, RecordFromRectangle) {
  EXPECT_EQ("  45 120 345 210" + kNile, quiz::format_place_record(45, 120, 300, 90, kNile).value());
  // The right edge is left + width: it must fit too.
  EXPECT_FALSE(quiz::format_place_record(9000, 0, 1000, 15, "x"));
  // The left edge alone is too wide here; the right edge, -985, would fit.
  EXPECT_FALSE(quiz::format_place_record(-1000, 0, 15, 15, "x"));
}

// Only blank lines before the first non-empty one go: in the last case the one between A and B
// stays.
TEST(PlaceList, AppendRule) {
  const std::string record = "  45 120 345 210" + kNile;
  struct Case {
    std::string old_bytes, new_bytes;
  } cases[] = {
      {"", record + "\r\n"},
      {"\r\n\r\n", record + "\r\n"},  // leading empty lines are dropped
      {"A\r\n", "A\r\n" + record + "\r\n"},
      {"A\r\nB", "A\r\nB\r\n" + record + "\r\n"},
      {"A\nB\n", "A\r\nB\r\n" + record + "\r\n"},
      {"\r\nA\r\n\r\nB\r\n", "A\r\n\r\nB\r\n" + record + "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.new_bytes, quiz::append_place_record(c.old_bytes, record)) << c.old_bytes;
}

TEST(PlaceList, PlainBaseNames) {
  for (const wchar_t* name : {L"europe", L"Мир 2", L"my.base", L"a"})
    EXPECT_TRUE(quiz::is_plain_base_name(name)) << name;
  // Besides paths and wildcards these are names Windows treats specially: devices such as con,
  // even with an extension, and names ending in a dot.
  for (const wchar_t* name : {L"", L"..\\x", L"../x", L"C:x", L"a\\b", L"a*", L"a?", L"..", L"a.", L" a",
                              L"con", L"NUL", L"com1", L"lpt9.txt", L"a\tb"})
    EXPECT_FALSE(quiz::is_plain_base_name(name)) << name;
}

}  // namespace
