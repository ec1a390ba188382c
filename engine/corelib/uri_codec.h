// UTF-8 coding and the four URI escape operations over UTF-16 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes a code point as 1 to 6 UTF-8 bytes; 0 for a negative code point.
int utf8_encode(int32_t code_point, uint8_t out[6], int* count);
// 1 when bytes[0..count) is one well-built UTF-8 sequence of exactly that
// length: lead and continuation bytes in place, the shortest form for its
// code point (no overlong forms), and no surrogate code point.
int utf8_decode(const uint8_t* bytes, int count, uint32_t* code_point);

enum UriStatus {
    URI_OK,
    URI_INVALID,    // bad input: the caller writes "Invalid URI string" to the trace log
    URI_MALFORMED,  // escapes that form no well-built UTF-8 sequence: no trace line
};

enum UriKind {
    URI_WHOLE,      // encodeURI / decodeURI: reserved characters stay as they are
    URI_COMPONENT,  // encodeURIComponent / decodeURIComponent
};

// On URI_OK, *out holds the whole result (a NUL unit does not end it).
UriStatus uri_encode(const char16_t* text, size_t length, UriKind kind, std::u16string* out);
UriStatus uri_decode(const char16_t* text, size_t length, UriKind kind, std::u16string* out);
