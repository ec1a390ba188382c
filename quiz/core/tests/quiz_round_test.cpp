/*
 * Checks the round rules, the random source used with them and the editor's rubber band.
 * play_round follows the order the picker needs, pick and then add, and returns the picks to the
 * test that looks for repeats. Other tests put a constant in place of the random source, which
 * makes the picked number predictable.
 */
#include <gtest/gtest.h>

#include <vector>

#include "quiz/core/quiz_round.h"
#include "quiz/core/rubber_band.h"
#include "platform/forms/rnd.h"

namespace {

// Points on an edge miss and points one twip inside hit; 30.5, 120.5 shows that the click is
// compared with its fraction, not rounded to the corner first.
TEST(QuizRound, HitOnlyStrictlyInside) {
  const quiz::PlaceRect rect{30, 120, 250, 300};
  struct Case {
    double x, y;
    bool hit;
  } cases[] = {
      {100, 200, true},  {31, 121, true},   {249, 299, true},  {30, 200, false}, {250, 200, false},
      {100, 120, false}, {100, 300, false}, {30, 120, false},  {29, 200, false}, {100, 301, false},
      {30.5, 120.5, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.hit, quiz::is_hit(rect, c.x, c.y)) << c.x << "," << c.y;
}

TEST(QuizRound, MarkTable) {
  const int marks[] = {5, 5, 4, 4, 3, 3, 2, 2, 2, 2, 2};
  for (int wrong = 0; wrong <= 10; ++wrong) EXPECT_EQ(marks[wrong], quiz::mark_for_wrong(wrong)) << wrong;
}

TEST(QuizRound, QuestionShowsFortyCharacters) {
  const std::wstring long_name = L"Острова Южная Георгия и Южные Сандвичевы острова";
  // Guards the test itself: with a name of 40 characters or fewer the check of the cut would prove
  // nothing.
  ASSERT_GT(long_name.size(), 40u);
  EXPECT_EQ(long_name.substr(0, 40), quiz::question_text(long_name));
  EXPECT_EQ(L"Нил", quiz::question_text(L"Нил"));
  EXPECT_EQ(L"", quiz::question_text(L""));
}

TEST(QuizRound, EndOfRoundText) {
  EXPECT_EQ(L"Дано 7 правильных ответов и 3 неправильных ответов. Оценка 4", quiz::end_of_round_text(7, 3));
  EXPECT_EQ(L"Дано 10 правильных ответов и 0 неправильных ответов. Оценка 5", quiz::end_of_round_text(10, 0));
  EXPECT_EQ(L"Дано 4 правильных ответов и 6 неправильных ответов. Оценка 2", quiz::end_of_round_text(4, 6));
}

// Plays the picker through a whole round; every record is asked once.
std::vector<int> play_round(int count, forms::Rnd& rnd) {
  quiz::AskedRecords asked;
  std::vector<int> picks;
  for (int q = 0; q < quiz::round_length(count); ++q) {
    auto record = quiz::pick_record(count, asked, [&] { return rnd.next(); });
    // An early refusal leaves the list of picks short, which the size check in
    // PickerAsksDistinctRecords then reports.
    if (!record) break;
    picks.push_back(*record);
    asked.add(*record);
  }
  // The list is used up (or the round is full): nothing more to pick.
  EXPECT_FALSE(quiz::pick_record(count, asked, [&] { return rnd.next(); }));
  return picks;
}

TEST(QuizRound, PickerAsksDistinctRecords) {
  forms::Rnd rnd(12345);
  // The counts lie on both sides of the round length of 10: 9 uses up the list, 11 the slots, and
  // 10 both at once.
  for (int count : {1, 3, 9, 10, 11, 40}) {
    std::vector<int> picks = play_round(count, rnd);
    ASSERT_EQ(static_cast<std::size_t>(quiz::round_length(count)), picks.size()) << count;
    // One element more than count, because records are numbered from 1 and seen[count] must exist.
    std::vector<bool> seen(count + 1);
    for (int record : picks) {
      ASSERT_GE(record, 1);
      ASSERT_LE(record, count);
      EXPECT_FALSE(seen[record]) << "repeated " << record;
      seen[record] = true;
    }
  }
}

TEST(QuizRound, PickerRefusesEmptyList) {
  quiz::AskedRecords asked;
  EXPECT_FALSE(quiz::pick_record(0, asked, [] { return 0.5; }));
}

TEST(QuizRound, AskedRecordsFromAnotherListDoNotBlock) {
  // Records asked from a longer list leave room in a shorter one.
  quiz::AskedRecords asked;
  for (int record : {5, 6, 7}) asked.add(record);
  // 5, 6 and 7 lie outside 1..4 and must not count as used up; a draw of 0.0 gives int(4 * 0.0 +
  // 1) = 1.
  EXPECT_EQ(1, quiz::pick_record(4, asked, [] { return 0.0; }).value());
}

TEST(QuizRound, RandomNumbersStayInRange) {
  forms::Rnd rnd(1);
  for (int i = 0; i < 100000; ++i) {
    double r = rnd.next();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}

TEST(RubberBand, AllFourQuadrants) {
  const double ax = 100, ay = 200;
  struct Case {
    double x, y;
    quiz::Band band;
  } cases[] = {
      {150, 260, {100, 200, 50, 60}},  // right and down
      {40, 260, {40, 200, 60, 60}},    // left and down
      {150, 170, {100, 170, 50, 30}},  // right and up
      {40, 170, {40, 170, 60, 30}},    // left and up
  };
  for (const Case& c : cases) {
    quiz::Band band = quiz::stretch_band({}, ax, ay, c.x, c.y);
    EXPECT_EQ(c.band.left, band.left);
    EXPECT_EQ(c.band.top, band.top);
    EXPECT_EQ(c.band.width, band.width);
    EXPECT_EQ(c.band.height, band.height);
  }
}

TEST(RubberBand, LevelWithAnchorKeepsBand) {
  const quiz::Band before{10, 20, 30, 40};
  // Same X, same Y, then both: one level coordinate is enough to keep the band.
  for (auto [x, y] : {std::pair{100.0, 250.0}, {150.0, 200.0}, {100.0, 200.0}}) {
    quiz::Band band = quiz::stretch_band(before, 100, 200, x, y);
    EXPECT_EQ(before.left, band.left);
    EXPECT_EQ(before.width, band.width);
    EXPECT_EQ(before.height, band.height);
  }
}

TEST(RubberBand, DragBackPastAnchorKeepsCornerAtAnchor) {
  const double ax = 300, ay = 300;
  quiz::Band band;
  for (double d = 150; d >= -150; d -= 15) {
    // At d = 0 the pointer is on the anchor and the band keeps its width of 15 from the step
    // before, which would not match the 0 expected below.
    if (d == 0) continue;
    // Each band is fed into the next step, as in a real drag. At d = -15 it is {285, 285, 15, 15},
    // and 285 + 15 = 300 puts the right bottom corner on the anchor.
    band = quiz::stretch_band(band, ax, ay, ax + d, ay + d);
    // The anchor is always one corner of the band.
    bool left_or_right = band.left == ax || band.left + band.width == ax;
    bool top_or_bottom = band.top == ay || band.top + band.height == ay;
    EXPECT_TRUE(left_or_right && top_or_bottom) << d;
    EXPECT_EQ(std::abs(d), band.width);
  }
}

}  // namespace
