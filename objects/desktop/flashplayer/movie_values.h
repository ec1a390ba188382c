// Movie variables are texts; these rules turn them into script values and
// back, and map movie coordinates to the window. Portable, no script values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MovieValue {
    enum Kind { Undefined, Boolean, Integer, Double, Text } kind = Undefined;
    bool boolean = false;
    int32_t integer = 0;
    double real = 0;
};

// "true", "false" and "undefined" (exactly); else a whole-text integer in
// C notation (0x hexadecimal, leading 0 octal; the empty text is 0), clamped
// to 32 bits; else a whole-text decimal number; else the text itself.
MovieValue ParseMovieValue(const std::u16string& text);

// The leading integer of a text in C notation (0 when there is none),
// clamped to 32 bits.
int32_t MovieTextToInt(const std::u16string& text);

// The pieces between commas, empty ones dropped.
std::vector<std::u16string> SplitAtCommas(const std::u16string& text);

struct MovieWindowRect {
    int32_t left, right, top, bottom;
};

// The window rectangle of a movie rectangle (in stage pixels) for the
// control's scale mode; false when the stage size is not positive.
bool MovieToWindow(double x_min, double x_max, double y_min, double y_max, int stage_width, int stage_height,
                   int client_width, int client_height, int scale_mode, MovieWindowRect* out);
