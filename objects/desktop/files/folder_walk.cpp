/*
 * Walks folders through the FolderSystem interface to copy a tree, add up sizes or list direct
 * children. Each operation passes a visitor to Enumerate, and the visitor's return value says
 * whether to go on. Copying and sizing recurse from inside the visitor, so an outer enumeration is
 * still open while the inner one runs.
 */
#include "objects/desktop/files/folder_walk.h"

#include "engine/vm/ansi.h"
#include "objects/desktop/files/folder_paths.h"
#include "objects/desktop/files/wildcard.h"

// Without this test the recursive walks would enter the folder itself or its parent again and
// never end.
static bool is_dot_entry(const FolderEntry& entry) { return entry.name == "." || entry.name == ".."; }

// A drive root ends with its backslash already.
static std::string child(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '\\' ? folder + name : folder + '\\' + name;
}

// Stops at the first failure and leaves what was already copied in place. The destination must not
// lie inside the source; the caller checks that.
bool CopyFolderTree(FolderSystem& system, const std::string& source, const std::string& destination)
{
    if (!system.IsFolder(destination) && !system.CreateFolder(destination)) return false;
    bool ok = true;
    Listing listing = system.Enumerate(child(source, "*.*"), [&](const FolderEntry& entry) {
        if (is_dot_entry(entry)) return true;
        std::string from = child(source, entry.name), to = child(destination, entry.name);
        if (!entry.is_folder) ok = system.CopyFileOver(from, to);
        else ok = system.CreateFolder(to) && CopyFolderTree(system, from, to);
        // A false value ends this enumeration, and through the recursive result the ones around
        // it.
        return ok;
    });
    // A stopped listing always comes with ok false, so only an unreadable one needs its own test.
    return ok && listing != Listing::Unreadable;
}

// The listing's outcome is ignored: a folder that cannot be read adds nothing, and the sum covers
// what was reachable.
uint64_t GetFolderSize(FolderSystem& system, const std::string& folder)
{
    uint64_t total = 0;
    system.Enumerate(child(folder, "*.*"), [&](const FolderEntry& entry) {
        if (is_dot_entry(entry)) return true;
        total += entry.size;
        if (entry.is_folder) total += GetFolderSize(system, child(folder, entry.name));
        return true;
    });
    return total;
}

std::vector<std::string> ListFolderEntries(FolderSystem& system, const std::string& folder, bool want_folders)
{
    std::vector<std::string> paths;
    system.Enumerate(child(folder, "*.*"), [&](const FolderEntry& entry) {
        if (!is_dot_entry(entry) && entry.is_folder == want_folders) paths.push_back(child(folder, entry.name));
        return true;
    });
    return paths;
}

// The name as UTF-16 through the ANSI code page, cut at a path buffer's length.
static std::u16string wide_name(const std::string& name)
{
    // The first call, without a buffer, only measures; the second converts into the space
    // reserved.
    std::u16string wide(ansi_to_utf16(name.data(), name.size(), nullptr, 0), u'\0');
    wide.resize(ansi_to_utf16(name.data(), name.size(), &wide[0], wide.size()));
    if (wide.size() > kFolderPathCapacity) wide.resize(kFolderPathCapacity);
    return wide;
}

std::vector<std::string> ListFilesByPatterns(FolderSystem& system, const std::string& folder,
                                             const std::u16string& patterns)
{
    std::vector<std::u16string> list = SplitPatternList(patterns);
    std::vector<std::string> paths;
    system.Enumerate(child(folder, "*"), [&](const FolderEntry& entry) {
        // Drops the dot entries too, as they are folders.
        if (entry.is_folder) return true;
        std::u16string name = wide_name(entry.name);
        for (const std::u16string& pattern : list) {
            if (!WildcardMatch(pattern, name)) continue;
            paths.push_back(child(folder, entry.name));
            // Ends the pattern loop so that a file is listed once: a.txt matches both *.txt and
            // a*.
            break;
        }
        return true;
    });
    return paths;
}
