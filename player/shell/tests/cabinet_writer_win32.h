// Writes cabinet files for tests through the system's cabinet compression
// interface (FCI), MSZIP-compressed. Windows only.
#pragma once

#include <string>
#include <utility>
#include <vector>

// members: (source file, name in the cabinet). False on any failure.
bool WriteTestCabinet(const std::string& cabinet, const std::vector<std::pair<std::string, std::string>>& members);
