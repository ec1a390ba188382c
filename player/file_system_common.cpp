#include "file_system.h"

bool IsSafeEntryName(const std::string& name)
{
    if (name.empty()) return false;
    bool only_dots_and_blanks = true;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20) return false;
        if (c != '.' && c != ' ') only_dots_and_blanks = false;
    }
    return !only_dots_and_blanks;
}

std::string EnsureTrailingSeparator(const std::string& path)
{
    std::string out = path;
    if (!out.empty() && (out.back() == '/' || out.back() == '\\')) out.back() = kPathSeparator;
    else out.push_back(kPathSeparator);
    return out;
}
