/*
 * Converts between UTF-16 number text and 64-bit integers or doubles. Decimal work goes through
 * std::from_chars and std::to_chars, which ignore the C locale. The integer parser counts in 64
 * bits and falls back to a double once the value reaches 2^63, reading the same digits a second
 * time so that they are rounded once: base 10 through number_read_double, power-of-two bases
 * through round_binary_digits. No state is shared between calls.
 */
#include "engine/vm/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

// Only the ASCII blank and codes 9 to 13 count, so a no-break space ends a number or keeps it from
// starting.
static bool is_space16(char16_t c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

// Value of a digit character, or 99 for anything that is no digit at all.
static unsigned digit_value(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 lies above the largest base these characters can serve (36), so one comparison with the
    // base rejects both foreign characters and digits too large for it.
    return 99;
}

static bool is_power_of_two(unsigned v) { return v >= 2 && (v & (v - 1)) == 0; }

// Exact value of the digits in a power-of-two base, rounded to 53 significant
// bits, half to even.
static double round_binary_digits(const char16_t* digits, size_t count, unsigned base) {
    unsigned bits_per_digit = 0;
    while ((1u << bits_per_digit) < base) bits_per_digit++;
    uint64_t mantissa = 0;
    int mantissa_bits = 0;  // bits taken into the mantissa so far (max 53)
    int round_bit = -1;     // -1 until the bit after the mantissa is read
    // Set once a 1 follows the round bit, which tells a value above the halfway point from an
    // exact tie.
    bool sticky = false;
    int64_t later_bits = 0;  // bits after the mantissa
    for (size_t i = 0; i < count; i++) {
        unsigned d = digit_value(digits[i]);
        for (int b = (int)bits_per_digit - 1; b >= 0; b--) {
            unsigned bit = (d >> b) & 1;
            if (mantissa_bits == 0 && bit == 0) continue;  // leading zeros
            if (mantissa_bits < 53) {
                mantissa = (mantissa << 1) | bit;
                mantissa_bits++;
            } else {
                if (round_bit < 0) round_bit = (int)bit;
                else if (bit) sticky = true;
                // The round bit is counted too, so later_bits ends up as the power of two by which
                // the mantissa must be scaled.
                later_bits++;
            }
        }
    }
    // A tie goes to the even mantissa: 2^53+1 stays at 2^53, while 2^53+3 has an odd mantissa and
    // becomes 2^53+4. A carry out of 53 one bits gives 2^53, which a double still holds exactly.
    if (round_bit == 1 && (sticky || (mantissa & 1))) mantissa++;
    return std::ldexp((double)mantissa, (int)later_bits);
}

// Each of the three out pointers may be null. The text is scanned once for sign, prefix and
// digits; the digits are converted again only when the 64-bit count overflows.
int string_parse_integer_n(const char16_t* text, size_t length, size_t* end_index, int base,
                           double* out_double, int64_t* out_integer) {
    size_t i = 0;
    while (i < length && is_space16(text[i])) i++;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        i++;
    }
    while (i < length && is_space16(text[i])) i++;
    bool has_hex_prefix = i + 1 < length && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
    // The octal branch leaves the "0" in place as a digit, so "0" alone reads as 0 and "08" stops
    // at index 1. A "0x" is skipped before the digits behind it are looked at, so "0x" with none
    // gives ParseNoDigits, not 0.
    if (base == 0) {
        if (has_hex_prefix) { base = 16; i += 2; }
        else if (i < length && text[i] == '0') base = 8;
        else base = 10;
    } else if (base == 16 && has_hex_prefix) {
        i += 2;
    }
    const unsigned ubase = (unsigned)base;
    const size_t first_digit = i;
    // The limit applies to the magnitude before the sign, so "-9223372036854775808" is answered as
    // ParseDouble although an int64_t could hold it.
    const uint64_t limit = (uint64_t)1 << 63;
    uint64_t acc = 0;
    bool overflow = false;
    double dacc = 0;
    while (i < length && digit_value(text[i]) < ubase) {
        unsigned d = digit_value(text[i]);
        // The product can wrap in 64 bits before it is compared with the limit, so both steps are
        // checked. Once overflow is set the loop goes on, because the end of the digits is still
        // needed.
        if (!overflow) {
            uint64_t next;
            if (__builtin_mul_overflow(acc, (uint64_t)ubase, &next) || __builtin_add_overflow(next, (uint64_t)d, &next) ||
                next >= limit)
                overflow = true;
            else
                acc = next;
        }
        // Rounds at every step once the value passes 2^53, so it is used only for bases such as 7
        // that have no better path below.
        dacc = dacc * (double)ubase + d;
        i++;
    }
    // Without digits the end goes back to 0, giving up any white space, sign or prefix already
    // passed.
    if (i == first_digit) {
        if (end_index) *end_index = 0;
        if (out_double) *out_double = 0;
        if (out_integer) *out_integer = 0;
        return ParseNoDigits;
    }
    if (end_index) *end_index = i;
    if (!overflow) {
        int64_t v = negative ? -(int64_t)acc : (int64_t)acc;
        if (out_integer) *out_integer = v;
        if (out_double) *out_double = (double)v;
        return ParseInteger;
    }
    double d;
    // The slice holds decimal digits only, so number_read_double consumes all of it; the sign is
    // applied afterwards.
    if (ubase == 10) number_read_double(text + first_digit, i - first_digit, &d);
    else if (is_power_of_two(ubase)) d = round_binary_digits(text + first_digit, i - first_digit, ubase);
    else d = dacc;
    if (negative) d = -d;
    if (out_double) *out_double = d;
    if (out_integer) *out_integer = 0;
    return ParseDouble;
}

int string_parse_integer(ScriptVM*, const char16_t* text, const char16_t** end, int base, double* out_double,
                         int64_t* out_integer) {
    size_t length = 0;
    while (text[length]) length++;
    size_t end_index = 0;
    int r = string_parse_integer_n(text, length, &end_index, base, out_double, out_integer);
    if (end) *end = text + end_index;
    return r;
}

// Rebuilds the number in the form from_chars accepts: no white space, no plus sign, and "e" in
// place of "d". On failure *out is 0 and so is the result.
size_t number_read_double(const char16_t* text, size_t length, double* out) {
    *out = 0;
    size_t i = 0;
    while (i < length && is_space16(text[i])) i++;
    std::string narrow;
    if (i < length && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-') narrow += '-';
        i++;
    }
    size_t int_digits = 0, frac_digits = 0, leading_zeros = 0;
    // Stays true across the point until the first nonzero digit, so "0.00123" counts one leading
    // zero and two fraction zeros.
    bool in_leading = true;
    while (i < length && text[i] >= '0' && text[i] <= '9') {
        if (in_leading && text[i] == '0') leading_zeros++; else in_leading = false;
        narrow += (char)text[i++];
        int_digits++;
    }
    size_t significant_int = int_digits - leading_zeros;
    size_t frac_zeros = 0;
    if (i < length && text[i] == '.') {
        narrow += '.';
        i++;
        while (i < length && text[i] >= '0' && text[i] <= '9') {
            if (in_leading && text[i] == '0') frac_zeros++; else in_leading = false;
            narrow += (char)text[i++];
            frac_digits++;
        }
    }
    if (int_digits + frac_digits == 0) return 0;
    long exponent = 0;
    if (i < length && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        // j looks ahead and i follows only when an exponent digit is found: "1e+" consumes one
        // code unit and leaves "e+" to the caller.
        size_t j = i + 1;
        bool exp_negative = false;
        if (j < length && (text[j] == '-' || text[j] == '+')) exp_negative = text[j++] == '-';
        if (j < length && text[j] >= '0' && text[j] <= '9') {
            while (j < length && text[j] >= '0' && text[j] <= '9') {
                // Further digits are skipped once the exponent reaches 100000, so it stays at or
                // below 999999 and cannot overflow.
                if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
                j++;
            }
            if (exp_negative) exponent = -exponent;
            narrow += 'e';
            narrow += std::to_string(exponent);
            i = j;
        }
    }
    double value = 0;
    const char* first = narrow.data();
    const char* last = first + narrow.size();
    auto r = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars reports both directions with the same error and leaves value unset, so the
    // decimal magnitude decides: "1e400" gives 1 + 400, an infinity; "0.001e-400" gives -400 - 2,
    // a zero. The sign is kept, even on zero.
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow gives an infinity, underflow a zero, as the C library does.
        long magnitude = significant_int > 0 ? exponent + (long)significant_int : exponent - (long)frac_zeros;
        bool negative = narrow[0] == '-';
        value = magnitude > 0 ? HUGE_VAL : 0.0;
        if (negative) value = -value;
    }
    *out = value;
    return i;
}

// The longest text, "-9223372036854775808", has 20 characters and fits with its terminator.
size_t number_format_int(int64_t i, char* buffer) {
    auto r = std::to_chars(buffer, buffer + kNumberTextMax - 1, i);
    *r.ptr = 0;
    return (size_t)(r.ptr - buffer);
}

// Returns the new length and writes no terminator. "1.50000" becomes "1.5" and "2.00000" becomes
// "2"; without a point nothing is cut, so "100000" keeps its zeros.
static size_t strip_fraction_zeros(char* begin, char* end) {
    char* dot = (char*)memchr(begin, '.', (size_t)(end - begin));
    if (!dot) return (size_t)(end - begin);
    while (end > dot + 1 && end[-1] == '0') end--;
    if (end == dot + 1) end = dot;
    return (size_t)(end - begin);
}

size_t number_format_g(double d, char* buffer) {
    if (std::isnan(d)) { strcpy(buffer, std::signbit(d) ? "-nan" : "nan"); return strlen(buffer); }
    if (std::isinf(d)) { strcpy(buffer, d < 0 ? "-inf" : "inf"); return strlen(buffer); }
    char sci[kNumberTextMax];
    // The exponent is taken from the rounded text, since rounding can raise it: 999999.7 becomes
    // 1.00000e+06 and so prints as "1e+06", not as "1000000".
    auto r = std::to_chars(sci, sci + sizeof sci - 1, d, std::chars_format::scientific, 5);
    *r.ptr = 0;
    char* e = (char*)memchr(sci, 'e', (size_t)(r.ptr - sci));
    int exponent = atoi(e + 1);
    if (exponent < -4 || exponent >= 6) {
        size_t n = strip_fraction_zeros(sci, e);
        memcpy(buffer, sci, n);
        int written = snprintf(buffer + n, kNumberTextMax - n, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return n + (size_t)written;
    }
    // 5 - exponent decimals keep six significant digits: 1234.5 has exponent 3, gives "1234.50"
    // and is stripped to "1234.5".
    auto f = std::to_chars(buffer, buffer + kNumberTextMax - 1, d, std::chars_format::fixed, 5 - exponent);
    size_t n = strip_fraction_zeros(buffer, f.ptr);
    buffer[n] = 0;
    return n;
}
