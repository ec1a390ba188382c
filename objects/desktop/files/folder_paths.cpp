/*
 * Works on path texts alone and never touches the disk; the one fact it needs from there, an
 * entry's stored name, comes through the lookup passed to CanonicalizePath. That function produces
 * the backslash form which the smaller helpers then split, rename and compare. Drive roots are the
 * recurring special case, because they keep their trailing backslash.
 */
#include "objects/desktop/files/folder_paths.h"

#include <algorithm>

static bool is_separator(char c) { return c == '\\' || c == '/'; }

static char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// Where the components to look up begin: behind the drive colon and the
// character after it, or behind "\\server\share\"; else at the start.
static size_t root_length(const std::string& text)
{
    size_t colon = text.find(':');
    // "C:\a" has its colon at 1 and gives 3. The minimum covers a text that ends with the colon.
    if (colon != std::string::npos) return std::min(colon + 2, text.size());
    if (text.compare(0, 2, "\\\\") != 0) return 0;
    size_t server_end = text.find('\\', 2);
    if (server_end == std::string::npos) return text.size();
    // For "\\srv\pub\x" the server ends at 5 and the share at 9, so the components begin at 10.
    size_t share_end = text.find('\\', server_end + 1);
    return share_end == std::string::npos ? text.size() : share_end + 1;
}

bool CanonicalizePath(const std::string& text, const StoredNameLookup& lookup, std::string* out)
{
    std::string path = text;
    std::replace(path.begin(), path.end(), '/', '\\');
    // The closing backslash lets the loop below end each component, the last included, at a
    // separator.
    if (path.empty() || path.back() != '\\') path += '\\';

    size_t start = root_length(path);
    std::string result = path.substr(0, start);
    for (size_t end; (end = path.find('\\', start)) != std::string::npos; start = end + 1) {
        std::string component = path.substr(start, end - start);
        std::string stored;
        // A wildcard would make the lookup report some other entry.
        bool plain = !component.empty() && component.find_first_of("*?") == std::string::npos;
        // The lookup gets the prefix as written, not the result so far. If it answers "Long Name"
        // for C:\LONGNA~1, that name replaces the component.
        if (plain && lookup(path.substr(0, end), &stored) && !stored.empty()) result += stored;
        else result += component;
        result += '\\';
    }
    // Tested at the end, because stored names can be longer than the written ones.
    if (result.size() >= kFolderPathCapacity) return false;
    *out = result;
    return true;
}

bool IsDriveRoot(const std::string& path)
{
    size_t n = path.size();
    return n >= 2 && path[n - 1] == '\\' && path[n - 2] == ':';
}

std::string WithoutTrailingBackslash(const std::string& path)
{
    if (path.empty() || path.back() != '\\' || IsDriveRoot(path)) return path;
    return path.substr(0, path.size() - 1);
}

std::string PathDrive(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
}

// Where the last component starts: behind the last separator, or behind
// the drive.
static size_t name_start(const std::string& path)
{
    size_t last = path.find_last_of("\\/");
    if (last != std::string::npos) return last + 1;
    // Without a separator, "C:a" has its name at 2.
    return PathDrive(path).size();
}

std::string PathFileName(const std::string& path) { return path.substr(name_start(path)); }

std::string PathParent(const std::string& path)
{
    size_t last = path.rfind('\\');
    return last == std::string::npos ? path : path.substr(0, last);
}

std::string RenamedPath(const std::string& path, const std::string& new_name)
{
    std::string folder = path.substr(0, name_start(path));
    // Reached by paths without a separator, such as "C:a", which becomes "C:\" plus the new name.
    if (folder.empty() || !is_separator(folder.back())) folder += '\\';
    return folder + new_name;
}

bool IsPlainEntryName(const std::string& name)
{
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos;
}

bool IsSameOrInside(const std::string& folder, const std::string& path)
{
    std::string base = WithoutTrailingBackslash(folder);
    if (path.size() < base.size()) return false;
    for (size_t i = 0; i < base.size(); ++i)
        if (ascii_lower(base[i]) != ascii_lower(path[i])) return false;
    if (path.size() == base.size()) return true;
    // A shared prefix is not enough: "C:\ab" starts with "C:\a" but lies beside it, so a backslash
    // must follow. A drive root already ends with one.
    return base.back() == '\\' || path[base.size()] == '\\';
}
