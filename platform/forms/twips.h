// Twips (1440 to the inch) against screen pixels at the screen's DPI.
#pragma once

namespace forms {

constexpr int kTwipsPerInch = 1440;

// Whole pixels for a twip length, rounded to the nearest pixel.
inline int twips_to_pixels(double twips, int dpi) {
  double pixels = twips * dpi / kTwipsPerInch;
  return static_cast<int>(pixels < 0 ? pixels - 0.5 : pixels + 0.5);
}

inline double pixels_to_twips(int pixels, int dpi) { return static_cast<double>(pixels) * kTwipsPerInch / dpi; }

}  // namespace forms
