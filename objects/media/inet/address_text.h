// IPv4 addresses and hardware addresses as text. Addresses are kept as
// their four bytes in network order (first byte first), whatever the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using Ipv4Bytes = uint32_t;  // byte 0 of the address in the lowest 8 bits

constexpr Ipv4Bytes kInvalidAddress = 0xFFFFFFFFu;  // what a malformed text gives

// "a.b.c.d" in the address's own byte order.
std::string DottedAddress(Ipv4Bytes address);

// The classic address parser: one to four parts separated by dots, each
// decimal, octal (leading 0) or hexadecimal (0x); the last part fills the
// remaining bytes. Anything else, or an empty text, gives kInvalidAddress.
Ipv4Bytes ParseAddressText(const std::string& text);

// Pairs of upper-case hexadecimal digits joined by '-'; empty for no bytes.
std::string HardwareAddressText(const uint8_t* bytes, size_t length);
