// Windows-1252 without the system: the code page used by native builds.
#include "engine/vm/ansi.h"

// Code points of the bytes 0x80 to 0x9F; the five bytes that Windows-1252
// leaves unassigned map to the control character of the same value.
static const char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

static char16_t byte_to_unit(unsigned char b) {
    return (b >= 0x80 && b <= 0x9F) ? kHighControls[b - 0x80] : (char16_t)b;
}

static char unit_to_byte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return (char)c;
    for (int i = 0; i < 32; i++)
        if (kHighControls[i] == c) return (char)(0x80 + i);
    return '?';
}

size_t ansi_to_utf16(const char* bytes, size_t n, char16_t* out, size_t capacity) {
    if (!out) return n;
    size_t count = n < capacity ? n : capacity;
    for (size_t i = 0; i < count; i++) out[i] = byte_to_unit((unsigned char)bytes[i]);
    return count;
}

size_t ansi_from_utf16(const char16_t* text, size_t n, char* out, size_t capacity) {
    if (!out) return n;
    size_t count = n < capacity ? n : capacity;
    for (size_t i = 0; i < count; i++) out[i] = unit_to_byte(text[i]);
    return count;
}
