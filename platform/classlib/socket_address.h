// IPv4 addresses in their text form, as Windows Sockets reads and writes
// them. Portable, so the rules are tested natively.
#pragma once

#include <cstdint>
#include <string>

namespace classlib {

// Reads an address of one to four parts separated by dots; each part is
// decimal, octal (leading 0) or hexadecimal (leading 0x). Every part but the
// last gives one byte; the last fills the bytes that remain ("127.1" is
// 127.0.0.1). False for anything else (names, stray characters, parts out
// of range). The result is in host byte order.
bool ParseIPv4Address(const char* text, uint32_t* host_order);

// "a.b.c.d" of an address in host byte order.
std::string FormatIPv4Address(uint32_t host_order);

}  // namespace classlib
