// Number text, identical on every platform: the integer text parser, the
// decimal floating-point reader and the six-digit "%g" form of doubles.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScriptVM;

enum ParseIntegerResult {
    ParseNoDigits = 0,
    ParseInteger = 1,  // fits a signed 64-bit integer (the double holds it too)
    ParseDouble = 2,   // too large: only the double is meaningful
};

// Reads the integer at the start of a NUL-terminated UTF-16 text: white
// space, one sign, white space, an optional "0x" (base 0 or 16), digits.
// base 0 chooses 16 for "0x", 8 for a leading "0", else 10. *end is the first
// character after the digits (the text's start when there are none).
int string_parse_integer(ScriptVM* vm, const char16_t* text, const char16_t** end, int base,
                         double* out_double, int64_t* out_integer);

// The same over a counted text (no terminator needed); *end_index is an
// index into it.
int string_parse_integer_n(const char16_t* text, size_t length, size_t* end_index, int base,
                           double* out_double, int64_t* out_integer);

// Reads a decimal floating-point number: white space, sign, digits, ".",
// digits, and an exponent introduced by e, E, d or D. No "infinity", no hex.
// Answers the number of code units consumed (0 when no number was found).
size_t number_read_double(const char16_t* text, size_t length, double* out);

// The "%g" form: six significant digits, exponent form for exponents below
// -4 or from 6 up. buffer must hold at least kNumberTextMax bytes.
enum { kNumberTextMax = 32 };
size_t number_format_g(double d, char* buffer);

// Decimal form of a 64-bit integer with a leading "-" when negative.
size_t number_format_int(int64_t i, char* buffer);
