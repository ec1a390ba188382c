// Conversion of source bytes (the system ANSI code page) to UTF-16 code
// units, for string and pattern literals.
#pragma once

#include <cstddef>
#include <cstdint>

// Converts n bytes; out has room for n units (no code page gives more units
// than bytes). Answers the number of units written.
size_t ansi_to_utf16(const char *bytes, size_t n, uint16_t *out);
