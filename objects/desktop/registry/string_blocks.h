// Blocks of NUL-terminated strings, as REG_MULTI_SZ values and the profile
// section calls carry them: splitting a block into its strings, and closing
// a block before it is handed to the system.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The strings of a block in order, up to the first empty string or the end
// of the bytes (a last string without its NUL still counts).
std::vector<std::string> string_block_split(const char* bytes, size_t n);

// Closes a block for a REG_MULTI_SZ value: a block that ends in one NUL gets
// its second; a block whose last string is unterminated gets both. A block
// that ends in a NUL and one more byte is written as it stands.
void string_block_close_for_registry(std::string* block);

// Closes a block for WritePrivateProfileSection, which reads up to the
// double NUL: afterwards the block always ends in two NULs.
void string_block_close_for_profile(std::string* block);
