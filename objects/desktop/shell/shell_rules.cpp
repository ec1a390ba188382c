/*
 * Text rules that make no system call: fixed tables and small parsers over plain strings. A folder
 * name is looked up without regard to case and yields a source and a number, an environment block
 * is walked string by string, and icon texts are split and joined by a matching pair of functions.
 * Nothing is kept between calls, and unknown or incomplete input gives a default value, not an
 * error.
 */
#include "objects/desktop/shell/shell_rules.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

struct NamedFolder {
    const char* name;
    SpecialFolderSource source;
    int csidl;
};

// The names must stay in lower case, since the lookup lowers just the name it is given. The number
// counts for the Csidl source and is 0 for the others.
const NamedFolder kFolders[] = {
    {"appdata", SpecialFolderSource::Csidl, 26},
    {"cookies", SpecialFolderSource::Csidl, 33},
    {"desktop", SpecialFolderSource::Csidl, 16},
    {"desktop all", SpecialFolderSource::Csidl, 25},
    {"favorites", SpecialFolderSource::Csidl, 6},
    {"fonts", SpecialFolderSource::Csidl, 20},
    {"history", SpecialFolderSource::Csidl, 34},
    {"internet cache", SpecialFolderSource::Csidl, 32},
    {"my documents", SpecialFolderSource::Csidl, 5},
    {"nethood", SpecialFolderSource::Csidl, 19},
    {"printers", SpecialFolderSource::Csidl, 27},
    {"programs", SpecialFolderSource::Csidl, 2},
    {"programs all", SpecialFolderSource::Csidl, 23},
    {"recent", SpecialFolderSource::Csidl, 8},
    {"sendto", SpecialFolderSource::Csidl, 9},
    {"startmenu", SpecialFolderSource::Csidl, 11},
    {"startmenu all", SpecialFolderSource::Csidl, 22},
    {"startup", SpecialFolderSource::Csidl, 7},
    {"startup all", SpecialFolderSource::Csidl, 24},
    {"templates", SpecialFolderSource::Csidl, 21},
    {"windows", SpecialFolderSource::Windows, 0},
    {"system", SpecialFolderSource::System, 0},
    {"temp", SpecialFolderSource::Temp, 0},
    {"program files", SpecialFolderSource::ProgramFiles, 0},
};

}  // namespace

// The size is fixed in the header: a surplus entry does not compile, but a missing one leaves null
// pointers at the end.
const VersionStringKey kVersionStringKeys[kVersionStringKeyCount] = {
    {"Comments", "comments"},
    {"CompanyName", "companyName"},
    {"FileDescription", "fileDescription"},
    {"FileVersion", "fileVersion"},
    {"InternalName", "internalName"},
    {"LegalCopyright", "legalCopyright"},
    {"LegalTrademarks", "legalTrademarks"},
    {"OriginalFilename", "originalFilename"},
    {"PrivateBuild", "privateBuild"},
    {"ProductName", "productName"},
    {"productVersion", "productVersion"},
    {"SpecialBuild", "specialBuild"},
};

SpecialFolder SpecialFolderByName(const std::string& name)
{
    std::string lower = name;
    // tolower is undefined for negative values, which a plain char above 127 may be; hence the
    // cast.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const NamedFolder& folder : kFolders)
        if (lower == folder.name) return SpecialFolder{folder.source, folder.csidl};
    // The whole name has to match, so a trailing blank is enough to end here with None.
    return SpecialFolder{};
}

std::vector<std::string> EnvironmentNames(const char* block)
{
    std::vector<std::string> names;
    // Each step skips a string and its NUL. With "A=1", "B=2" the offsets are 0, 4 and 8, where
    // the empty string ends the walk.
    for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) {
        // A leading '=' is part of the name, so the search starts after it.
        const char* equals = std::strchr(entry[0] == '=' ? entry + 1 : entry, '=');
        names.emplace_back(entry, equals ? size_t(equals - entry) : std::strlen(entry));
    }
    return names;
}

std::string VersionStringPath(uint32_t translation, const char* key)
{
    char prefix[32];
    // The prefix takes 16 + 8 + 1 characters and a NUL, which fits the 32 bytes.
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%08X\\", unsigned(translation));
    return prefix + std::string(key);
}

IconLocation ParseIconLocation(const std::string& text)
{
    IconLocation location;
    const size_t comma = text.find(',');
    // Without a comma the count is npos, and substr takes the whole text.
    location.file = text.substr(0, comma);
    if (comma == std::string::npos) return location;
    // The number as the runtime library reads one: blanks, a sign, digits.
    size_t i = comma + 1;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    // Digits are dropped once the value passes INT_MAX, so it cannot overflow: 99999999999 stops
    // at 9999999999 and is then clamped to 2147483647.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); i++)
        if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
    if (negative) value = -value;
    location.index = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
    return location;
}

std::string FormatIconLocation(const IconLocation& location)
{
    return location.file + "," + std::to_string(location.index);
}
