// The Encryption class's text operations on ANSI byte texts: password-based
// Blowfish and triple DES (ECB, zero padding, results as Base64) and MD5 as
// lower-case hexadecimal.
#pragma once

#include <cstddef>
#include <string>

// Encryption takes the text's bytes up to its first NUL; decryption gives
// the deciphered bytes up to their first NUL.
std::string BlowfishEncodeText(const char* password, const std::string& text);
std::string BlowfishDecodeText(const char* password, const std::string& base64);
std::string DesEncodeText(const char* password, const std::string& text);
std::string DesDecodeText(const char* password, const std::string& base64);

std::string Md5Hex(const void* data, size_t length);
// False when the file cannot be opened or read.
bool Md5FileHex(const std::string& path, std::string& hex);
