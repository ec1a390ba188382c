// The rules of a quiz round: which record to ask next, whether a click hits
// the place, and the mark at the end.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "quiz/core/place_list.h"

namespace quiz {

// A full round asks this many questions.
constexpr int kRoundLength = 10;

// The record numbers (counted from 1) asked so far in this round.
class AskedRecords {
 public:
  void clear() { slots_.fill(0); }
  bool contains(int record) const;
  // Puts the record into the first free slot; false when all are taken.
  bool add(int record);
  bool full() const;
  // How many asked records lie within 1..count.
  int count_within(int count) const;

 private:
  std::array<int, kRoundLength> slots_{};  // 0: free
};

// Draws a record number in 1..count that is not yet asked, with `random`
// giving numbers in [0, 1). Nothing when every record is asked already or
// no slot is left, so a short list never makes the picker spin.
std::optional<int> pick_record(int count, const AskedRecords& asked, const std::function<double()>& random);

// Number of questions of a round on a list of `count` records.
int round_length(int count);

// A click hits the place only strictly inside its rectangle.
bool is_hit(const PlaceRect& rect, double x, double y);

// School mark from the number of wrong answers: 5, 4, 3 or 2.
int mark_for_wrong(int wrong);

// The question for a place: at most the first 40 characters of its name.
std::wstring question_text(std::wstring_view name);

// The message at the end of a round.
std::wstring end_of_round_text(int right, int wrong);

}  // namespace quiz
