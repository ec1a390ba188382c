// The system ANSI code page, in one place: the code page of the system on
// Windows, a fixed Windows-1252 table elsewhere.
#pragma once

#include <cstddef>

// Converts n bytes to UTF-16. With out null, answers the number of code
// units needed; otherwise writes at most capacity units and answers how many.
size_t ansi_to_utf16(const char* bytes, size_t n, char16_t* out, size_t capacity);

// Converts n code units to ANSI bytes (unmappable ones become '?'), with the
// same sizing convention as ansi_to_utf16.
size_t ansi_from_utf16(const char16_t* text, size_t n, char* out, size_t capacity);
