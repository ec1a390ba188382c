// Case mappings and character classes of UTF-16 code units, from our own
// tables (unicode_tables.cpp, generated), so text matching and case
// conversion never depend on a C library locale.
#pragma once

#include <cstddef>
#include <cstdint>

enum UnicodeClass : uint32_t {
    UNICODE_SPACE = 1 << 0,
    UNICODE_PRINT = 1 << 1,
    UNICODE_CNTRL = 1 << 2,
    UNICODE_UPPER = 1 << 3,
    UNICODE_LOWER = 1 << 4,
    UNICODE_ALPHA = 1 << 5,
    UNICODE_DIGIT = 1 << 6,
    UNICODE_PUNCT = 1 << 7,
    UNICODE_XDIGIT = 1 << 8,
    UNICODE_BLANK = 1 << 9,
    UNICODE_WORD = 1 << 10,
    UNICODE_VERTICAL = 1 << 11,
    UNICODE_HORIZONTAL = 1 << 12,
    UNICODE_BEYOND_LATIN1 = 1 << 13,  // not in the table: any unit above 0xFF
};

// Units first..last (every stride-th) map to unit + delta.
struct UnicodeCaseRun {
    uint16_t first, last;
    uint8_t stride;
    int32_t delta;
};
struct UnicodeClassRun {
    uint16_t first, last;
    uint16_t classes;
};

extern const UnicodeCaseRun unicode_lower_runs[];
extern const size_t unicode_lower_runs_count;
extern const UnicodeCaseRun unicode_upper_runs[];
extern const size_t unicode_upper_runs_count;
extern const UnicodeClassRun unicode_class_runs[];
extern const size_t unicode_class_runs_count;

// Simple (one unit to one unit) case mappings; values above 0xFFFF map to themselves.
uint32_t unicode_to_lower(uint32_t unit);
uint32_t unicode_to_upper(uint32_t unit);
// The UnicodeClass bits of a unit.
uint32_t unicode_classes(uint32_t unit);
