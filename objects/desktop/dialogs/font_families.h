// The system's font list as FontObject.getFonts reports it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The full names of every font of the character set (and of the face when
// it is not empty), in the order the system reports them.
std::vector<std::string> ListFontNames(uint8_t char_set, const std::string& face);
