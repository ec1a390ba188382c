// Number text of the Number class: the printf-style `format` member and
// radix conversion. (The "%g" text of doubles is the engine's
// number_format_g.)
//
// Everything here is our own code (no C library printf), so the text is the
// same on every platform the engine runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// `format` writes into a buffer of this many units; longer results are cut.
constexpr size_t NUMBER_FORMAT_MAX_UNITS = 255;

// Formats `fmt` with a number's 64 payload bits as the argument area: an
// integer's bits are read as two 32-bit words (low word first) by the
// integer conversions, a double's bits as one double by the floating ones,
// so the conversions decide how the bits are read, as with a C printf.
// Accepted conversions: %[flags][width][.precision][l|ll|I64]{d,i,u,x,X,o,e,E,f,g,G}
// and %%. Any other % sequence, and a conversion for which the argument
// area has no bits left, is copied literally.
std::u16string number_format(const char16_t* fmt, size_t length, uint64_t payload_bits);
uint64_t number_payload_of_integer(int64_t value);
uint64_t number_payload_of_double(double value);

// `toString(radix)` of an integer: radix 10 is signed, any other radix
// writes the 64 bits unsigned with lower-case digits. A radix outside
// 2..36 is taken as 10.
std::u16string number_integer_to_text(int64_t value, int32_t radix);
