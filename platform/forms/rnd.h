// The forms runtime's random generator: a 24-bit linear congruential
// sequence, seeded from the clock by randomize() (see forms.h).
#pragma once

#include <cstdint>

namespace forms {

class Rnd {
 public:
  explicit Rnd(std::uint32_t seed = 0x50000) : state_(seed & 0xFFFFFF) {}
  void seed(std::uint32_t seed) { state_ = seed & 0xFFFFFF; }
  // The next number in [0, 1).
  double next() {
    state_ = (state_ * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return state_ / 16777216.0;
  }

 private:
  std::uint32_t state_;
};

}  // namespace forms
