// The portable rules of the Drive object: which drive a text names, the
// names of the drive types and the drives of a logical-drive mask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The root text ("C:\") of the drive a text names: its second character is
// ':' and its first a letter whose bit is set in the mask (bit 0 = A).
// False for anything else.
bool drive_root_of_text(const std::string& text, uint32_t logical_drives, std::string* root);

// The name of a GetDriveType answer: 1 "no root dir", 2 "removable" ...
// 6 "ram disk", any other "unknown".
const char* drive_type_name(unsigned type);

// The roots of every drive in the mask, from A on.
std::vector<std::string> drive_roots(uint32_t logical_drives);
