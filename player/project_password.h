// The project password, kept in the movie list's 260-byte block. The block
// holds the password's bytes with a NUL, zero-padded to 256 bytes and
// enciphered with Blowfish (ECB) under the data signature key; its last four
// bytes are zero. An all-zero block (also a cleared movie list) means no
// password. Encrypted data files take their key from this password.
#pragma once

#include <cstdint>
#include <string>

#include "movie_list.h"

// Longest password the block carries, in bytes.
constexpr size_t kProjectPasswordMaxLength = 255;

// Fills the block for password (cut to kProjectPasswordMaxLength bytes); an
// empty password gives the all-zero block.
void EncodeProjectPassword(const char* password, uint8_t block[kProjectPasswordSize]);
std::string DecodeProjectPassword(const uint8_t block[kProjectPasswordSize]);

// The password of the running project (ProjectMovieList); empty when none.
std::string ProjectPassword();
