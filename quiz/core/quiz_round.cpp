/*
 * Draws the records of a round by rejection and turns the number of wrong answers into a mark and
 * a message. pick_record only reads the asked set, so the caller must hand its result to
 * AskedRecords::add before the next pick, or the same number can come again. A slot of 0 means
 * free, so record numbers have to start from 1.
 */
#include "quiz/core/quiz_round.h"

#include <algorithm>

namespace quiz {

bool AskedRecords::contains(int record) const {
  return std::find(slots_.begin(), slots_.end(), record) != slots_.end();
}

bool AskedRecords::add(int record) {
  for (int& slot : slots_) {
    if (slot == 0) {
      slot = record;
      return true;
    }
  }
  return false;
}

bool AskedRecords::full() const { return !contains(0); }

int AskedRecords::count_within(int count) const {
  int n = 0;
  for (int slot : slots_) n += slot >= 1 && slot <= count;
  return n;
}

std::optional<int> pick_record(int count, const AskedRecords& asked, const std::function<double()>& random) {
  // The loop can end only if a free number exists: with count 4 and records 5, 6, 7 asked,
  // count_within gives 0 and 1..4 remain.
  if (count <= 0 || asked.full() || asked.count_within(count) >= count)
    return std::nullopt;
  for (;;) {
    int record = static_cast<int>(count * random() + 1);
    if (record >= 1 && record <= count && !asked.contains(record)) return record;
  }
}

int round_length(int count) { return std::min(count, kRoundLength); }

bool is_hit(const PlaceRect& rect, double x, double y) {
  return x > rect.left && x < rect.right && y > rect.top && y < rect.bottom;
}

int mark_for_wrong(int wrong) {
  if (wrong < 2) return 5;
  if (wrong < 4) return 4;
  if (wrong < 6) return 3;
  return 2;
}

std::wstring question_text(std::wstring_view name) { return std::wstring(name.substr(0, kShownNameLength)); }

std::wstring end_of_round_text(int right, int wrong) {
  return L"Дано " + std::to_wstring(right) + L" правильных ответов и " + std::to_wstring(wrong) +
         L" неправильных ответов. Оценка " + std::to_wstring(mark_for_wrong(wrong));
}

}  // namespace quiz
