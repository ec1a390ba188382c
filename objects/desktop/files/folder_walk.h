// Walks over folder contents: copying a tree, adding up sizes, listing
// entries. They run on a FolderSystem, the system's own in the player and
// an in-memory one in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FolderEntry {
    std::string name;  // as the system stores it, ANSI
    bool is_folder;
    uint64_t size;
};

enum class Listing {
    Complete,    // every entry was visited (there may have been none)
    Stopped,     // the visitor asked to stop
    Unreadable,  // the folder could not be read
};

class FolderSystem {
public:
    virtual ~FolderSystem() = default;
    // Visits the entries that `pattern` ("folder\*.*") selects, "." and ".."
    // included where the system reports them, until visit answers false.
    virtual Listing Enumerate(const std::string& pattern, const std::function<bool(const FolderEntry&)>& visit) = 0;
    virtual bool IsFolder(const std::string& path) = 0;
    // Fails when the folder exists already.
    virtual bool CreateFolder(const std::string& path) = 0;
    // Replaces an existing file at `to`.
    virtual bool CopyFileOver(const std::string& from, const std::string& to) = 0;
};

// Copies the files and folders below source into destination (created when
// missing). The first failing step ends the walk with false, a subfolder
// that exists in the destination already included.
bool CopyFolderTree(FolderSystem& system, const std::string& source, const std::string& destination);

// The bytes of every file at every depth below folder; 0 for what cannot be read.
uint64_t GetFolderSize(FolderSystem& system, const std::string& folder);

// folder + "\" + name of each subfolder (want_folders) or each file, in the
// order the system lists them.
std::vector<std::string> ListFolderEntries(FolderSystem& system, const std::string& folder, bool want_folders);

// folder + "\" + name of each file whose name matches one of the patterns
// ("*.txt;*.log"), each file once, in the order the system lists them.
std::vector<std::string> ListFilesByPatterns(FolderSystem& system, const std::string& folder,
                                             const std::u16string& patterns);
