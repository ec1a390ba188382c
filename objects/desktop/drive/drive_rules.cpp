#include "objects/desktop/drive/drive_rules.h"

static std::string root_of_letter(char upper)
{
    return std::string(1, upper) + ":\\";
}

bool drive_root_of_text(const std::string& text, uint32_t logical_drives, std::string* root)
{
    if (text.size() < 2 || text[1] != ':') return false;
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z') letter = (char)(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z' || !(logical_drives & (1u << (letter - 'A')))) return false;
    *root = root_of_letter(letter);
    return true;
}

const char* drive_type_name(unsigned type)
{
    static const char* const kNames[] = {"no root dir", "removable", "fixed", "network", "cdrom", "ram disk"};
    return type >= 1 && type <= 6 ? kNames[type - 1] : "unknown";
}

std::vector<std::string> drive_roots(uint32_t logical_drives)
{
    std::vector<std::string> roots;
    for (int letter = 0; letter < 26; ++letter)
        if (logical_drives & (1u << letter)) roots.push_back(root_of_letter((char)('A' + letter)));
    return roots;
}
