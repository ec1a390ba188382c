#include "objects/desktop/flashplayer/movie_values.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// The text as plain ASCII bytes; false when a unit is beyond ASCII (no such
// text can be a number).
bool ascii_bytes(const std::u16string& text, std::string* out)
{
    out->clear();
    for (char16_t unit : text) {
        if (unit == 0 || unit > 0x7F) return false;
        out->push_back(char(unit));
    }
    return true;
}

// Truncation toward zero that stays defined for any double.
int32_t trunc32(double value)
{
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return int32_t(value);
}

// Rounds a result to double precision, so x87 builds keep no extra bits
// between steps and every build truncates the same values.
double rounded(double value)
{
    volatile double stored = value;
    return stored;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int32_t clamp32(long long value)
{
    return int32_t(std::min<long long>(std::max<long long>(value, INT32_MIN), INT32_MAX));
}

// strtol with base 0 over the bytes; *whole tells whether it read them all.
int32_t read_integer(const std::string& bytes, bool* whole)
{
    const char* start = bytes.c_str();
    char* end = nullptr;
    errno = 0;
    long long value = strtoll(start, &end, 0);
    if (whole) *whole = *end == '\0';
    return clamp32(value);
}

// A decimal number: optional spaces and sign, digits with an optional
// fraction (at least one digit), an optional exponent. The C library's own
// reader differs between systems on words like "inf" and hex fractions;
// those stay texts here.
bool is_decimal_number(const std::string& bytes)
{
    size_t i = 0, n = bytes.size();
    while (i < n && is_space(bytes[i])) ++i;
    if (i < n && (bytes[i] == '+' || bytes[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && bytes[i] >= '0' && bytes[i] <= '9') ++i, ++digits;
    if (i < n && bytes[i] == '.') {
        ++i;
        while (i < n && bytes[i] >= '0' && bytes[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (bytes[i] == 'e' || bytes[i] == 'E')) {
        size_t mark = i++;
        if (i < n && (bytes[i] == '+' || bytes[i] == '-')) ++i;
        size_t exponent_digits = 0;
        while (i < n && bytes[i] >= '0' && bytes[i] <= '9') ++i, ++exponent_digits;
        if (exponent_digits == 0) i = mark;
    }
    return i == n;
}

}  // namespace

MovieValue ParseMovieValue(const std::u16string& text)
{
    MovieValue value;
    if (text == u"true" || text == u"false") {
        value.kind = MovieValue::Boolean;
        value.boolean = text == u"true";
        return value;
    }
    if (text == u"undefined") return value;
    std::string bytes;
    if (ascii_bytes(text, &bytes)) {
        bool whole = false;
        int32_t integer = read_integer(bytes, &whole);
        if (whole) {
            value.kind = MovieValue::Integer;
            value.integer = integer;
            return value;
        }
        if (is_decimal_number(bytes)) {
            value.kind = MovieValue::Double;
            value.real = strtod(bytes.c_str(), nullptr);
            return value;
        }
    }
    value.kind = MovieValue::Text;
    return value;
}

int32_t MovieTextToInt(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text) {
        if (unit == 0 || unit > 0x7F) break;  // reading stops at the first unit no number holds
        bytes.push_back(char(unit));
    }
    return read_integer(bytes, nullptr);
}

std::vector<std::u16string> SplitAtCommas(const std::u16string& text)
{
    std::vector<std::u16string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(u',', start);
        if (comma == std::u16string::npos) comma = text.size();
        if (comma > start) pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return pieces;
}

bool MovieToWindow(double x_min, double x_max, double y_min, double y_max, int stage_width, int stage_height,
                   int client_width, int client_height, int scale_mode, MovieWindowRect* out)
{
    if (stage_width <= 0 || stage_height <= 0) return false;
    double sw = stage_width, sh = stage_height, cw = client_width, ch = client_height;
    double width, height;
    int32_t x0 = 0, y0 = 0;
    switch (scale_mode) {
    case 2:  // exact fit
        width = cw;
        height = ch;
        break;
    case 3:  // no scale
        width = sw;
        height = sh;
        x0 = trunc32((cw - sw) * 0.5);
        y0 = trunc32((ch - sh) * 0.5);
        break;
    default: {  // show all (0) and no border (1)
        double sx = rounded(cw / sw), sy = rounded(ch / sh);
        double s = scale_mode == 1 ? std::max(sx, sy) : std::min(sx, sy);
        width = double(trunc32(rounded(sw * s)));
        height = double(trunc32(rounded(sh * s)));
        x0 = trunc32((cw - width) * 0.5);
        y0 = trunc32((ch - height) * 0.5);
        break;
    }
    }
    double fx = rounded(width / sw), fy = rounded(height / sh);
    out->left = clamp32((long long)trunc32(rounded(fx * x_min)) + x0);
    out->right = clamp32((long long)trunc32(rounded(fx * x_max)) + x0);
    out->top = clamp32((long long)trunc32(rounded(fy * y_min)) + y0);
    out->bottom = clamp32((long long)trunc32(rounded(fy * y_max)) + y0);
    return true;
}
