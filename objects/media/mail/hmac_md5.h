// HMAC (RFC 2104) over MD5, as CRAM-MD5 answers a server's challenge.
#pragma once

#include <string>

// The 16-byte digest as 32 lower-case hexadecimal characters.
std::string HmacMd5Hex(const std::string& key, const std::string& text);
