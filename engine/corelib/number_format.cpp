// Our own printf-style number formatting (see number_format.h).
#include "engine/corelib/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Widths and integer precisions beyond the result limit only add units that
// are cut anyway.
constexpr int kMaxWidth = 256;
// Every double has an exact decimal expansion within this many digits, so a
// larger precision only appends zeros.
constexpr int kMaxFloatPrecision = 1100;

// One parsed conversion. number_format makes a fresh one for a '%', parse_conversion fills it and
// the format functions read it, so no flag carries over to the next conversion.
struct Conversion {
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    int width = 0;
    // -1 means no precision was written, which differs from 0: "%f" prints six decimals and "%.0f"
    // none.
    int precision = -1;
    bool wide_integer = false;  // ll or I64: the integer takes both words
    char conversion = 0;
};

// The argument area: the 8 payload bytes, consumed front to back.
struct ArgumentArea {
    uint64_t bits;
    // 0, 4 or 8: take_word moves it by four bytes and take_quad by eight.
    int used_bytes;
};

}  // namespace

// Takes the low word first, then the high one. With the payload 0x0000000200000001, "%d %d" prints
// "1 2".
static bool take_word(ArgumentArea* area, uint32_t* word)
{
    if (area->used_bytes + 4 > 8) return false;
    *word = (uint32_t)(area->bits >> (area->used_bytes * 8));
    area->used_bytes += 4;
    return true;
}

static bool take_quad(ArgumentArea* area, uint64_t* quad)
{
    // A quad needs the whole area untouched, so after one "%d" a "%f" is refused and stays in the
    // output as text.
    if (area->used_bytes != 0) return false;
    *quad = area->bits;
    area->used_bytes = 8;
    return true;
}

// Digits past the limit are still consumed, but the value is clamped at each step, so a long
// number cannot overflow the int. With no digits the result is 0, which makes "%.f" mean precision
// 0.
static int read_count(const char16_t* fmt, size_t length, size_t* pos, int limit)
{
    int value = 0;
    while (*pos < length && fmt[*pos] >= u'0' && fmt[*pos] <= u'9') {
        value = value * 10 + (fmt[*pos] - u'0');
        if (value > limit) value = limit;
        ++*pos;
    }
    return value;
}

// Parses the conversion after a '%' at fmt[*pos]; false when it is not one
// we accept (the caller then copies the text literally).
static bool parse_conversion(const char16_t* fmt, size_t length, size_t* pos, Conversion* conv)
{
    // Flags may come in any order and may repeat. A leading '0' is taken as a flag here, so "%08d"
    // gives the zero flag and then width 8.
    for (; *pos < length; ++*pos) {
        char16_t c = fmt[*pos];
        if (c == u'-') conv->left = true;
        else if (c == u'+') conv->plus = true;
        else if (c == u' ') conv->space = true;
        else if (c == u'#') conv->alternate = true;
        else if (c == u'0') conv->zero = true;
        else break;
    }
    conv->width = read_count(fmt, length, pos, kMaxWidth);
    if (*pos < length && fmt[*pos] == u'.') {
        ++*pos;
        conv->precision = read_count(fmt, length, pos, kMaxFloatPrecision);
    }
    if (*pos + 1 < length && fmt[*pos] == u'l' && fmt[*pos + 1] == u'l') {
        conv->wide_integer = true;
        *pos += 2;
    } else if (*pos + 2 < length && fmt[*pos] == u'I' && fmt[*pos + 1] == u'6' && fmt[*pos + 2] == u'4') {
        conv->wide_integer = true;
        *pos += 3;
    } else if (*pos < length && fmt[*pos] == u'l') {
        // A single 'l' is accepted but changes nothing: the integer still takes one 32-bit word.
        ++*pos;
    }
    if (*pos >= length) return false;
    char16_t c = fmt[*pos];
    // A unit outside ASCII becomes '?', which is not in the list. The test for zero is needed
    // because strchr also matches the string's terminator.
    if (!std::strchr("diuxXoeEfgG", c < 128 ? (char)c : '?') || c == 0) return false;
    conv->conversion = (char)c;
    ++*pos;
    return true;
}

// Pads `sign + prefix + digits` to the conv's width.
static void append_padded(std::string* out, const Conversion& conv, const std::string& sign_prefix,
                          const std::string& digits, bool zero_pad_allowed)
{
    // Zeros go between the sign or prefix and the digits, while spaces go outside both: -5 with
    // "%04d" gives "-005", and with "%4d" gives "  -5". The left flag wins over the zero flag.
    int used = (int)(sign_prefix.size() + digits.size());
    int pad = conv.width > used ? conv.width - used : 0;
    if (conv.left) {
        *out += sign_prefix + digits;
        out->append(pad, ' ');
    } else if (conv.zero && zero_pad_allowed) {
        *out += sign_prefix;
        out->append(pad, '0');
        *out += digits;
    } else {
        out->append(pad, ' ');
        *out += sign_prefix + digits;
    }
}

static std::string sign_text(bool negative, const Conversion& conv)
{
    if (negative) return "-";
    // Plus wins over space when both flags are given.
    if (conv.plus) return "+";
    if (conv.space) return " ";
    return "";
}

static void format_integer(std::string* out, const Conversion& conv, uint64_t raw)
{
    bool is_signed = conv.conversion == 'd' || conv.conversion == 'i';
    bool negative = false;
    uint64_t magnitude;
    if (conv.wide_integer) {
        negative = is_signed && (int64_t)raw < 0;
        // Negating in unsigned arithmetic also works for the most negative integer, whose
        // magnitude 2^63 does not fit int64_t.
        magnitude = negative ? 0 - raw : raw;
    } else {
        // Only the low 32 bits count here: 0xFFFFFFFF prints as -1 with %d and as 4294967295 with
        // %u.
        uint32_t word = (uint32_t)raw;
        negative = is_signed && (int32_t)word < 0;
        magnitude = negative ? (uint64_t)(0u - word) : word;
    }
    int base = conv.conversion == 'o' ? 8 : (conv.conversion == 'x' || conv.conversion == 'X') ? 16 : 10;
    // The longest case, 64 bits in octal, needs 22 digits.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base);
    std::string digits(buffer, result.ptr);
    if (conv.conversion == 'X')
        for (char& ch : digits) ch = (char)std::toupper((unsigned char)ch);
    // As in printf, zero with precision 0 prints no digits. The octal alternate form just below
    // puts a single "0" back.
    if (conv.precision == 0 && magnitude == 0) digits.clear();
    // The precision is capped at kMaxWidth, which is still larger than the longest digit string,
    // so the subtraction cannot go below zero.
    if (conv.precision > (int)digits.size()) digits.insert(0, std::min(conv.precision, kMaxWidth) - digits.size(), '0');
    if (conv.alternate && base == 8 && (digits.empty() || digits[0] != '0')) digits.insert(0, "0");
    std::string prefix = is_signed ? sign_text(negative, conv) : "";
    // Zero gets no 0x prefix, as in printf.
    if (conv.alternate && base == 16 && magnitude != 0) prefix += conv.conversion == 'X' ? "0X" : "0x";
    // An explicit precision turns zero padding off: 5 with "%06.3d" gives three spaces and "005".
    append_padded(out, conv, prefix, digits, conv.precision < 0);
}

// Drops trailing fraction zeros (and a bare point) from a mantissa.
static void strip_fraction_zeros(std::string* digits)
{
    size_t point = digits->find('.');
    // Without a point the zeros are part of the whole number, so "100" stays as it is.
    if (point == std::string::npos) return;
    size_t end = digits->find_last_not_of('0');
    // When only zeros follow the point, the point goes as well: "2.000" becomes "2".
    if (end == point) end = point - 1;
    digits->erase(end + 1);
}

static std::string to_chars_text(double magnitude, std::chars_format form, int precision)
{
    // The longest text has 309 whole digits, a point and about 1100 decimals, which fits in these
    // 2600 bytes. The buffer is reused by the next call on the same thread, so the text is
    // returned as a copy.
    static thread_local char buffer[2 * kMaxFloatPrecision + 400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, form, precision);
    return std::string(buffer, result.ptr);
}

static int decimal_exponent_of(const std::string& scientific)
{
    size_t e = scientific.find('e');
    // atoi accepts the sign that to_chars writes, so "1.50e+03" gives 3.
    return std::atoi(scientific.c_str() + e + 1);
}

static std::string format_general(double magnitude, const Conversion& conv)
{
    // For %g the precision counts significant digits, and 0 is treated as 1.
    int precision = conv.precision < 0 ? 6 : conv.precision == 0 ? 1 : conv.precision;
    std::string scientific = to_chars_text(magnitude, std::chars_format::scientific, precision - 1);
    // The exponent is read after rounding, since rounding can raise it: 9.9999996 at six digits
    // becomes 1.00000e+01, so the exponent is 1 and not 0.
    int exponent = decimal_exponent_of(scientific);
    std::string text;
    if (exponent >= -4 && exponent < precision) {
        // The condition above keeps this decimal count from going negative. For 1234.5 at
        // precision 6 the exponent is 3, so two decimals give "1234.50", which is stripped to
        // "1234.5".
        text = to_chars_text(magnitude, std::chars_format::fixed, precision - 1 - exponent);
        if (!conv.alternate) strip_fraction_zeros(&text);
        else if (text.find('.') == std::string::npos) text += '.';
        return text;
    }
    size_t e = scientific.find('e');
    // The mantissa is split off so that stripping cannot touch the exponent's zeros: 1.00000e+06
    // becomes 1e+06.
    std::string mantissa = scientific.substr(0, e);
    if (!conv.alternate) strip_fraction_zeros(&mantissa);
    else if (mantissa.find('.') == std::string::npos) mantissa += '.';
    return mantissa + scientific.substr(e);
}

static std::string format_finite(double magnitude, const Conversion& conv)
{
    char conversion = (char)std::tolower((unsigned char)conv.conversion);
    int precision = conv.precision < 0 ? 6 : conv.precision;
    std::string text;
    if (conversion == 'g') {
        text = format_general(magnitude, conv);
    } else if (conversion == 'e') {
        text = to_chars_text(magnitude, std::chars_format::scientific, precision);
        // The alternate form keeps a point even without decimals, placed before the exponent: 3
        // with "%#.0e" gives "3.e+00".
        if (conv.alternate && precision == 0) text.insert(text.find('e'), ".");
    } else {
        text = to_chars_text(magnitude, std::chars_format::fixed, precision);
        if (conv.alternate && precision == 0) text += '.';
    }
    if (std::isupper((unsigned char)conv.conversion))
        for (char& ch : text) ch = (char)std::toupper((unsigned char)ch);
    return text;
}

static void format_floating(std::string* out, const Conversion& conv, double value)
{
    // signbit also catches negative zero, which a comparison with 0 would miss; "%f" prints it as
    // -0.000000.
    bool negative = std::signbit(value);
    double magnitude = std::fabs(value);
    bool upper = std::isupper((unsigned char)conv.conversion);
    if (std::isnan(value) || std::isinf(value)) {
        std::string word = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        // Infinity and NaN are padded with spaces even when the zero flag is set.
        append_padded(out, conv, sign_text(negative, conv), word, false);
        return;
    }
    append_padded(out, conv, sign_text(negative, conv), format_finite(magnitude, conv), true);
}

// Formats one accepted conversion; false when the argument area is used up.
static bool format_conversion(std::string* out, const Conversion& conv, ArgumentArea* area)
{
    if (std::strchr("diuxXo", conv.conversion)) {
        uint64_t raw;
        uint32_t word;
        if (conv.wide_integer) {
            if (!take_quad(area, &raw)) return false;
        } else {
            if (!take_word(area, &word)) return false;
            raw = word;
        }
        format_integer(out, conv, raw);
        return true;
    }
    uint64_t bits;
    if (!take_quad(area, &bits)) return false;
    double value;
    // Copying the bytes reads the bits as a double without breaking the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    format_floating(out, conv, value);
    return true;
}

static void append_ascii(std::u16string* out, const std::string& text)
{
    for (char ch : text) out->push_back((char16_t)(unsigned char)ch);
}

// Cuts to the result limit without leaving half a surrogate pair.
static void cut_to_limit(std::u16string* text)
{
    if (text->size() <= NUMBER_FORMAT_MAX_UNITS) return;
    size_t keep = NUMBER_FORMAT_MAX_UNITS;
    char16_t last = (*text)[keep - 1];
    // If the last unit kept is a high surrogate, its partner is being cut off, so it is dropped
    // too.
    if (last >= 0xD800 && last <= 0xDBFF) --keep;
    text->resize(keep);
}

std::u16string number_format(const char16_t* fmt, size_t length, uint64_t payload_bits)
{
    std::u16string out;
    // One area serves the whole format string, so later conversions see what earlier ones left.
    ArgumentArea area{payload_bits, 0};
    std::string piece;
    size_t pos = 0;
    // The loop stops once the limit is passed. The last piece may overshoot it, and cut_to_limit
    // trims the rest.
    while (pos < length && out.size() <= NUMBER_FORMAT_MAX_UNITS) {
        if (fmt[pos] != u'%') {
            out.push_back(fmt[pos++]);
            continue;
        }
        if (pos + 1 < length && fmt[pos + 1] == u'%') {
            out.push_back(u'%');
            pos += 2;
            continue;
        }
        size_t start = pos++;
        Conversion conv;
        piece.clear();
        // Parsing comes first, so a malformed conversion uses up no argument bytes. For the
        // integer 5, "%d%d%d" gives "50%d": the two words are printed, and the third conversion
        // finds nothing left.
        if (parse_conversion(fmt, length, &pos, &conv) && format_conversion(&piece, conv, &area)) {
            append_ascii(&out, piece);
        } else {
            // Not a conversion we accept: the '%' stands for itself and the
            // rest is ordinary text.
            pos = start + 1;
            out.push_back(u'%');
        }
    }
    cut_to_limit(&out);
    return out;
}

uint64_t number_payload_of_integer(int64_t value)
{
    return (uint64_t)value;
}

uint64_t number_payload_of_double(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::u16string number_integer_to_text(int64_t value, int32_t radix)
{
    // A radix outside the range to_chars accepts falls back to decimal.
    if (radix < 2 || radix > 36) radix = 10;
    // The longest result is 64 binary digits.
    char buffer[72];
    // Decimal keeps the sign, while other radixes print the two's complement bits as unsigned: -1
    // in radix 16 gives sixteen f's.
    std::to_chars_result result;
    if (radix == 10)
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    else
        result = std::to_chars(buffer, buffer + sizeof buffer, (uint64_t)value, radix);
    std::u16string text;
    append_ascii(&text, std::string(buffer, result.ptr));
    return text;
}
