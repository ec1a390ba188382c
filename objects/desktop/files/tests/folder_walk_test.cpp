/*
 * Runs the folder walks on a tree held in memory, where reads and copies can be made to fail at
 * chosen paths. The walks reach the tree through the FolderSystem interface alone, and the tests
 * then look at returned lists, file presence or the log. The log records the folders made and
 * files copied through that interface, in order, but not the entries a test sets up, so it shows
 * how far a walk came before it ended.
 */
#include "objects/desktop/files/folder_walk.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// An entry for MemoryFolders to make: a folder, or a file of a size.
struct MadeEntry {
    std::string path;
    bool is_folder;
    uint64_t size;
};
MadeEntry Folder(const std::string& path) { return {path, true, 0}; }
MadeEntry File(const std::string& path, uint64_t size = 1) { return {path, false, size}; }

// Folders in memory: each keeps its entries in the order they were made,
// and lists "." and ".." first as the system does.
class MemoryFolders : public FolderSystem {
public:
    // Makes the entries in the order given.
    MemoryFolders(std::initializer_list<MadeEntry> entries = {})
    {
        // The drive is keyed without its backslash, the form Enumerate gets when it cuts "C:\*.*"
        // at the last backslash.
        folders_["C:"];
        for (const MadeEntry& entry : entries) Add(entry.path, entry.is_folder, entry.size);
    }

    void AddFile(const std::string& path, uint64_t size) { Add(path, false, size); }
    void AddFolder(const std::string& path) { Add(path, true, 0); }
    void MakeUnreadable(const std::string& path) { unreadable_.push_back(path); }
    void FailCopiesTo(const std::string& path) { failing_copies_.push_back(path); }

    bool HasFile(const std::string& path) const { return files_.count(path) != 0; }
    std::vector<std::string> Log() const { return log_; }

    Listing Enumerate(const std::string& pattern, const std::function<bool(const FolderEntry&)>& visit) override
    {
        // "C:\d\*.*" becomes "C:\d". The wildcard part is not applied; every entry is listed.
        std::string folder = pattern.substr(0, pattern.rfind('\\'));
        auto it = folders_.find(folder);
        if (it == folders_.end() || Contains(unreadable_, folder)) return Listing::Unreadable;
        // The visitor gets a snapshot, because it may create folders or files here while the
        // listing runs, and growing the original list would invalidate the loop.
        std::vector<FolderEntry> entries{{".", true, 0}, {"..", true, 0}};
        entries.insert(entries.end(), it->second.begin(), it->second.end());
        for (const FolderEntry& entry : entries)
            if (!visit(entry)) return Listing::Stopped;
        return Listing::Complete;
    }

    bool IsFolder(const std::string& path) override { return folders_.count(path) != 0; }

    bool CreateFolder(const std::string& path) override
    {
        // A file of the same name blocks the folder as well.
        if (folders_.count(path) || files_.count(path)) return false;
        log_.push_back("mkdir " + path);
        AddFolder(path);
        return true;
    }

    bool CopyFileOver(const std::string& from, const std::string& to) override
    {
        // Failures return before the log line, so the log holds successful steps only.
        if (!files_.count(from) || Contains(failing_copies_, to)) return false;
        log_.push_back("copy " + from + " " + to);
        // A file that exists already is not added again, or its folder would list it twice.
        if (!files_.count(to)) AddFile(to, files_[from]);
        return true;
    }

private:
    static bool Contains(const std::vector<std::string>& list, const std::string& item)
    {
        for (const std::string& entry : list)
            if (entry == item) return true;
        return false;
    }

    void Add(const std::string& path, bool is_folder, uint64_t size)
    {
        size_t cut = path.rfind('\\');
        // "C:\d\a.txt" adds the entry "a.txt" to the list of "C:\d", which is created here if the
        // test did not make it.
        folders_[path.substr(0, cut)].push_back(FolderEntry{path.substr(cut + 1), is_folder, size});
        // The bare subscript creates an empty list, so a folder without entries can still be
        // enumerated instead of being unreadable.
        if (is_folder) folders_[path];
        else files_[path] = size;
    }

    std::map<std::string, std::vector<FolderEntry>> folders_;
    std::map<std::string, uint64_t> files_;
    std::vector<std::string> unreadable_, failing_copies_, log_;
};

using Paths = std::vector<std::string>;

TEST(FolderWalk, ListsFilesAndSubfoldersInListingOrder)
{
    // b.txt is made before a.txt, so a walk that sorted its result would fail here.
    MemoryFolders fs{Folder("C:\\d"), File("C:\\d\\b.txt"), Folder("C:\\d\\sub"), File("C:\\d\\a.txt", 2)};
    EXPECT_EQ(ListFolderEntries(fs, "C:\\d", false), (Paths{"C:\\d\\b.txt", "C:\\d\\a.txt"}));
    EXPECT_EQ(ListFolderEntries(fs, "C:\\d", true), (Paths{"C:\\d\\sub"}));
    EXPECT_EQ(ListFolderEntries(fs, "C:\\missing", false), Paths{});
}

TEST(FolderWalk, PatternsKeepEachMatchingFileOnceWithoutCase)
{
    MemoryFolders fs{Folder("C:\\d")};
    for (const char* name : {"one.TXT", "two.log", "three.txt", "four.doc", "five.txt.log"})
        fs.AddFile(std::string("C:\\d\\") + name, 1);
    fs.AddFolder("C:\\d\\dir.txt");
    // two.log and three.txt each match two of the patterns yet appear once. dir.txt matches the
    // first pattern but is a folder, so it stays out.
    EXPECT_EQ(ListFilesByPatterns(fs, "C:\\d", u"*.txt;*.LOG;t*"),
              (Paths{"C:\\d\\one.TXT", "C:\\d\\two.log", "C:\\d\\three.txt", "C:\\d\\five.txt.log"}));
    // The leading semicolon makes the first element empty, which ends the list before it has a
    // pattern.
    EXPECT_EQ(ListFilesByPatterns(fs, "C:\\d", u";*.txt"), Paths{});
    EXPECT_EQ(ListFilesByPatterns(fs, "C:\\d", u"f???.doc"), (Paths{"C:\\d\\four.doc"}));
}

TEST(FolderWalk, DriveRootsAreNotGivenASecondBackslash)
{
    // With a second backslash the pattern would be cut to "C:\", which is not a key, and the
    // listing would come back empty.
    MemoryFolders fs{File("C:\\boot.ini")};
    EXPECT_EQ(ListFolderEntries(fs, "C:\\", false), (Paths{"C:\\boot.ini"}));
}

TEST(FolderWalk, SizeCountsEveryDepthWithFullSizes)
{
    // The big file alone exceeds 32 bits; the other two add 7 and 3 from different depths.
    MemoryFolders fs{Folder("C:\\d"), File("C:\\d\\big", 5000000000ull), Folder("C:\\d\\sub"),
                     Folder("C:\\d\\sub\\deeper"), File("C:\\d\\sub\\deeper\\x", 7), File("C:\\d\\sub\\y", 3)};
    EXPECT_EQ(GetFolderSize(fs, "C:\\d"), 5000000010ull);
    EXPECT_EQ(GetFolderSize(fs, "C:\\missing"), 0u);
}

TEST(FolderWalk, CopyMakesTheDestinationAndCopiesEveryDepth)
{
    MemoryFolders fs{Folder("C:\\src"), File("C:\\src\\a"), Folder("C:\\src\\sub"), File("C:\\src\\sub\\b", 2)};
    EXPECT_TRUE(CopyFolderTree(fs, "C:\\src", "C:\\dst"));
    EXPECT_TRUE(fs.HasFile("C:\\dst\\a"));
    EXPECT_TRUE(fs.HasFile("C:\\dst\\sub\\b"));
    EXPECT_EQ(GetFolderSize(fs, "C:\\dst"), 3u);
}

TEST(FolderWalk, CopyEndsAtAnExistingSubfolderAfterWhatCameBefore)
{
    MemoryFolders fs{Folder("C:\\src"), File("C:\\src\\first"), Folder("C:\\src\\sub"), File("C:\\src\\last"),
                     Folder("C:\\dst"), Folder("C:\\dst\\sub")};
    EXPECT_FALSE(CopyFolderTree(fs, "C:\\src", "C:\\dst"));
    // The existing destination folder is accepted and so logs no mkdir. The walk then copies
    // first, fails to create sub, and does not reach last.
    EXPECT_EQ(fs.Log(), (Paths{"copy C:\\src\\first C:\\dst\\first"}));
}

TEST(FolderWalk, CopyFailures)
{
    MemoryFolders fs{Folder("C:\\src"), File("C:\\src\\a"), File("C:\\src\\b"), File("C:\\taken")};
    EXPECT_FALSE(CopyFolderTree(fs, "C:\\src", "C:\\taken"));  // the destination is a file
    // a is listed before b, so its failed copy has to keep b from being copied.
    fs.FailCopiesTo("C:\\dst\\a");
    EXPECT_FALSE(CopyFolderTree(fs, "C:\\src", "C:\\dst"));
    EXPECT_FALSE(fs.HasFile("C:\\dst\\b"));
    // A source that cannot be read is a failure, not an empty copy.
    fs.AddFolder("C:\\locked");
    fs.MakeUnreadable("C:\\locked");
    EXPECT_FALSE(CopyFolderTree(fs, "C:\\locked", "C:\\dst2"));
    fs.AddFolder("C:\\empty");
    // A readable folder without entries copies successfully, unlike the locked one.
    EXPECT_TRUE(CopyFolderTree(fs, "C:\\empty", "C:\\dst3"));
}

}  // namespace
