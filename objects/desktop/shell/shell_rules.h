// The portable rules of the Shell, Shortcut and URLShortcut classes: the
// special-folder names, the names in an environment block, the version
// resource's string keys and the "file,index" icon text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class SpecialFolderSource {
    None,          // not a special folder
    Csidl,         // a shell folder by its CSIDL number
    Windows,       // the Windows folder
    System,        // the system folder
    Temp,          // TMP, else TEMP, else the Windows folder
    ProgramFiles,  // ProgramFiles, else the registry's ProgramFilesDir
};

struct SpecialFolder {
    SpecialFolderSource source = SpecialFolderSource::None;
    int csidl = 0;
};

// The folder a name stands for; the name is compared without case.
SpecialFolder SpecialFolderByName(const std::string& name);

// The variable names of an environment block (strings ended by NUL, the
// block by an empty string), in block order. A string is cut at its first
// '=' except that a leading '=' (the hidden per-drive variables such as
// "=C:=C:\\") belongs to the name; a string without '=' is a name.
std::vector<std::string> EnvironmentNames(const char* block);

// The string entries of a version resource: the key in the resource and
// the member of the script object that holds its text.
struct VersionStringKey {
    const char* key;
    const char* member;
};
constexpr size_t kVersionStringKeyCount = 12;
extern const VersionStringKey kVersionStringKeys[kVersionStringKeyCount];

// The query path of a string entry: \StringFileInfo\<translation in eight
// hexadecimal digits>\<key>. The translation is (language << 16) | code page.
std::string VersionStringPath(uint32_t translation, const char* key);

// A version number: the most significant double word in the high half.
inline int64_t VersionNumber(uint32_t most, uint32_t least) { return int64_t((uint64_t(most) << 32) | least); }

// "file,index": the text before the first ',' is the file, the number after
// it the index (0 without a comma or without digits).
struct IconLocation {
    std::string file;
    int index = 0;
};
IconLocation ParseIconLocation(const std::string& text);
std::string FormatIconLocation(const IconLocation& location);
