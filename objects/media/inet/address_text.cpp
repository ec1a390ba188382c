/*
 * Converts IPv4 addresses between text and a 32-bit value whose lowest byte is the first part of
 * the address, and writes hardware addresses as hex pairs. Parsing gathers one to four parts
 * through parse_part, joins them with the first part highest and reverses the bytes at the end.
 */
#include "objects/media/inet/address_text.h"

#include <cstdio>

std::string DottedAddress(Ipv4Bytes address)
{
    // Fits the longest result, 15 characters and the terminator.
    char text[16];
    snprintf(text, sizeof text, "%u.%u.%u.%u", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
             address >> 24);
    return text;
}

// One part of an address text; false when it is empty, has a stray
// character or overflows 32 bits.
static bool parse_part(const char*& at, const char* end, uint32_t* value)
{
    unsigned base = 10;
    if (at < end && *at == '0') {
        // A leading zero selects octal and 0x hexadecimal: "010" is 8 and "08" is refused. The
        // zero stays in the input as a digit, so "0" alone is valid.
        base = 8;
        if (at + 1 < end && (at[1] == 'x' || at[1] == 'X')) {
            base = 16;
            at += 2;
            if (at == end || *at == '.') return false;
        }
    }
    uint64_t number = 0;
    const char* start = at;
    for (; at < end && *at != '.'; ++at) {
        char c = *at;
        unsigned digit;
        if (c >= '0' && c <= '9') digit = (unsigned)(c - '0');
        else if (c >= 'a' && c <= 'f') digit = (unsigned)(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = (unsigned)(c - 'A' + 10);
        else return false;
        if (digit >= base) return false;
        number = number * base + digit;
        // Testing after every digit keeps the number far below 64 bits, however long the text.
        if (number > 0xFFFFFFFFu) return false;
    }
    if (at == start && base != 8) return false;
    *value = (uint32_t)number;
    return true;
}

Ipv4Bytes ParseAddressText(const std::string& text)
{
    const char* at = text.data();
    const char* end = at + text.size();
    uint32_t parts[4];
    int count = 0;
    while (true) {
        if (count == 4 || !parse_part(at, end, &parts[count])) return kInvalidAddress;
        ++count;
        if (at == end) break;
        ++at;  // the dot
        if (at == end) return kInvalidAddress;
    }
    // Host-order value: leading parts are single bytes, the last fills the rest.
    uint32_t value = 0;
    for (int i = 0; i < count - 1; ++i) {
        if (parts[i] > 0xFF) return kInvalidAddress;
        value |= parts[i] << (24 - 8 * i);
    }
    uint32_t last = parts[count - 1];
    // The last part may fill the bytes the others leave: "10.513" becomes 10.0.2.1. A lone part is
    // exempt, since its shift would be 32, which is undefined, and parse_part has already limited
    // it.
    if (count > 1 && last >> (8 * (5 - count)) != 0) return kInvalidAddress;
    value |= last;
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

std::string HardwareAddressText(const uint8_t* bytes, size_t length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        // Dashes go between bytes only, so 0x00 0x1A gives "00-1A" and no bytes give an empty
        // text.
        if (i) text += '-';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}
