#include "objects/desktop/encryption/base64.h"

static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

size_t Base64Encode(char* out, const uint8_t* bytes, size_t count)
{
    char* p = out;
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        uint8_t b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
        *p++ = kAlphabet[b0 >> 2];
        *p++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *p++ = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        *p++ = kAlphabet[b2 & 63];
    }
    if (count - i == 1) {
        uint8_t b0 = bytes[i];
        *p++ = kAlphabet[b0 >> 2];
        *p++ = kAlphabet[(b0 & 3) << 4];
        *p++ = '=';
        *p++ = '=';
    } else if (count - i == 2) {
        uint8_t b0 = bytes[i], b1 = bytes[i + 1];
        *p++ = kAlphabet[b0 >> 2];
        *p++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *p++ = kAlphabet[(b1 & 15) << 2];
        *p++ = '=';
    }
    *p = '\0';
    return static_cast<size_t>(p - out);
}

// The six-bit value of an alphabet character, or -1.
static int SextetOf(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

size_t Base64Decode(const char* text, uint8_t* out)
{
    uint8_t* p = out;
    uint32_t group = 0;  // the sextets of the current group, oldest highest
    int filled = 0;
    for (; *text && *text != '='; ++text) {
        int sextet = SextetOf(*text);
        if (sextet < 0) continue;  // line breaks and other noise
        group = group << 6 | static_cast<uint32_t>(sextet);
        if (++filled == 4) {
            *p++ = static_cast<uint8_t>(group >> 16);
            *p++ = static_cast<uint8_t>(group >> 8);
            *p++ = static_cast<uint8_t>(group);
            group = 0;
            filled = 0;
        }
    }
    if (filled == 2) {
        *p++ = static_cast<uint8_t>(group >> 4);
    } else if (filled == 3) {
        *p++ = static_cast<uint8_t>(group >> 10);
        *p++ = static_cast<uint8_t>(group >> 2);
    }
    *p = 0;
    return static_cast<size_t>(p - out);
}
