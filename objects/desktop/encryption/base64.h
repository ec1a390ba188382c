// Base64 (RFC 4648 alphabet, "=" padding, no line breaks) over caller
// buffers; the mail code shares it with the Encryption class.
#pragma once

#include <cstddef>
#include <cstdint>

// Room Base64Encode needs for count bytes, its terminating NUL included.
constexpr size_t Base64EncodedSize(size_t count) { return (count + 2) / 3 * 4 + 1; }

// Writes the text of count bytes and a NUL into out (Base64EncodedSize(count)
// bytes); answers the text length.
size_t Base64Encode(char* out, const uint8_t* bytes, size_t count);

// Decodes a NUL-terminated text into out (room for the text length + 1
// bytes), then writes a NUL after the bytes; answers their number. Decoding
// stops at the first "="; characters outside the alphabet are skipped.
size_t Base64Decode(const char* text, uint8_t* out);
