// The generated default place list is a valid base for a full round.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "quiz/core/place_list.h"
#include "quiz/core/quiz_round.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(VLfiles, DefaultListFitsTheMap) {
  const std::string bytes = read_file(QUIZ_VLFILES_DIR "/VeltPL.txt");
  ASSERT_FALSE(bytes.empty());
  // Every line ends with CR LF.
  EXPECT_EQ("\r\n", bytes.substr(bytes.size() - 2));
  auto lines = quiz::split_lines(bytes);
  EXPECT_GE(lines.size(), 15u);
  for (const std::string& line : lines) {
    auto record = quiz::parse_place_record(line);
    ASSERT_TRUE(record) << line;
    const quiz::PlaceRect& r = record->rect;
    EXPECT_LT(r.left, r.right) << line;
    EXPECT_LT(r.top, r.bottom) << line;
    EXPECT_GE(r.left, 0) << line;
    EXPECT_LE(r.right, 9000) << line;
    EXPECT_GE(r.top, 0) << line;
    EXPECT_LE(r.bottom, 3870) << line;
    EXPECT_FALSE(record->name.empty());
    EXPECT_EQ(std::string::npos, record->name.find('?')) << "name not in code page 1251";
  }
  // Australia: 10.7 S to 39.2 S, 113.2 E to 153.6 E at 25 twips a degree.
  auto australia = quiz::parse_place_record(lines[0]);
  EXPECT_EQ(7330, australia->rect.left);
  EXPECT_EQ(2517, australia->rect.top);
  EXPECT_EQ(8340, australia->rect.right);
  EXPECT_EQ(3230, australia->rect.bottom);
  EXPECT_EQ("\xC0\xE2\xF1\xF2\xF0\xE0\xEB\xE8\xFF", australia->name);
}

}  // namespace
