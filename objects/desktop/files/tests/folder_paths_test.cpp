/*
 * Checks the path, file-time and disk-space helpers on fixed inputs, without touching a disk.
 * Canonicalizing normally needs the file system's stored names, so these tests pass in a lookup
 * callback backed by a map. The other helpers are plain functions of their arguments, and their
 * tests are tables or single comparisons with worked numbers.
 */
#include "objects/desktop/files/folder_paths.h"

#include <gtest/gtest.h>

#include <map>

#include "objects/desktop/files/disk_space.h"
#include "objects/desktop/files/file_times.h"

namespace {

// Stored names by path, compared without case as the file system does.
std::string lower(std::string text)
{
    // The cast to unsigned char matters: tolower is undefined for a negative char, which a byte
    // beyond ASCII can be.
    for (char& c : text) c = (char)tolower((unsigned char)c);
    return text;
}

// Keys must be written in lower case, because only the path asked for is lowered. The callback
// holds its own copy of the map, since callers pass a temporary that is gone once this returns.
StoredNameLookup lookup_in(const std::map<std::string, std::string>& stored)
{
    return [stored](const std::string& path, std::string* name) {
        auto it = stored.find(lower(path));
        if (it == stored.end()) return false;
        *name = it->second;
        return true;
    };
}

TEST(CanonicalizePath, ComponentsTakeTheStoredNameAndTheDriveStaysAsWritten)
{
    // Each key is a whole path and its value the stored name of the last component alone. The data
    // folder is entered below both the long and the short parent name, so either spelling of the
    // parent finds it.
    auto lookup = lookup_in({{"c:\\program files", "Program Files"},
                             {"c:\\program files\\data", "Data"},
                             {"c:\\progra~1", "Program Files"},
                             {"c:\\progra~1\\data", "Data"},
                             {"\\\\server\\share\\docs", "Docs"}});
    // The canonical form ends in a backslash in every row, whether or not the input had one.
    struct Case {
        const char* text;
        const char* canonical;
    } cases[] = {
        {"c:/program files/data/", "c:\\Program Files\\Data\\"},
        {"c:\\PROGRAM FILES\\data", "c:\\Program Files\\Data\\"},
        {"c:\\progra~1\\data", "c:\\Program Files\\Data\\"},             // short names become long
        {"c:\\program files\\new\\data", "c:\\Program Files\\new\\data\\"},  // missing parts as written
        {"C:\\", "C:\\"},
        {"C:", "C:\\"},
        {"\\\\server\\share\\docs", "\\\\server\\share\\Docs\\"},          // the share is the root
        {"c:\\program files\\*", "c:\\Program Files\\*\\"},                // wildcards are never looked up
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_TRUE(CanonicalizePath(c.text, lookup, &out)) << c.text;
        EXPECT_EQ(out, c.canonical) << c.text;
    }
}

TEST(CanonicalizePath, RefusesWhatDoesNotFitThePathBuffer)
{
    auto nothing = lookup_in({});
    std::string out;
    // The limit applies to the result: 3 + 255 characters and the added backslash make 259, which
    // leaves room for the terminating null in 260.
    EXPECT_TRUE(CanonicalizePath("C:\\" + std::string(255, 'a'), nothing, &out));   // 259 with its backslash
    EXPECT_FALSE(CanonicalizePath("C:\\" + std::string(256, 'a'), nothing, &out));  // 260
}

TEST(PathParts, NamesParentsAndRoots)
{
    // The parent of an entry directly below a drive is "C:" without a backslash. A share path has
    // no drive, and a name without any separator is its own parent.
    struct Case {
        const char* path;
        const char* drive;
        const char* name;
        const char* parent;
        bool root;
    } cases[] = {
        {"C:\\", "C:", "", "C:", true},
        {"C:\\Data\\notes.txt", "C:", "notes.txt", "C:\\Data", false},
        {"C:\\Data", "C:", "Data", "C:", false},
        {"D:\\a.b\\c", "D:", "c", "D:\\a.b", false},
        {"\\\\server\\share\\Docs", "", "Docs", "\\\\server\\share", false},
        {"relative", "", "relative", "relative", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathDrive(c.path), c.drive) << c.path;
        EXPECT_EQ(PathFileName(c.path), c.name) << c.path;
        EXPECT_EQ(PathParent(c.path), c.parent) << c.path;
        EXPECT_EQ(IsDriveRoot(c.path), c.root) << c.path;
    }
}

TEST(PathParts, TrailingBackslashGoesExceptFromADriveRoot)
{
    EXPECT_EQ(WithoutTrailingBackslash("C:\\Data\\"), "C:\\Data");
    // "C:" alone would mean the current folder of that drive, so the root keeps its backslash.
    EXPECT_EQ(WithoutTrailingBackslash("C:\\"), "C:\\");
    EXPECT_EQ(WithoutTrailingBackslash("C:\\Data"), "C:\\Data");
}

TEST(PathParts, RenameKeepsTheFolder)
{
    EXPECT_EQ(RenamedPath("C:\\Data\\old.txt", "new.log"), "C:\\Data\\new.log");
    EXPECT_EQ(RenamedPath("C:\\old", "new"), "C:\\new");
    // A path with a drive but no backslash still gets one in the result.
    EXPECT_EQ(RenamedPath("C:old", "new"), "C:\\new");
    EXPECT_TRUE(IsPlainEntryName("new name.txt"));
    // A separator or a drive colon would turn a rename into a move elsewhere, and an empty name
    // names nothing.
    for (const char* name : {"", "..\\away", "sub/dir", "D:x"}) EXPECT_FALSE(IsPlainEntryName(name)) << name;
}

TEST(PathParts, InsideIsAWholeComponentPrefixWithoutCase)
{
    EXPECT_TRUE(IsSameOrInside("C:\\Data", "c:\\data"));
    EXPECT_TRUE(IsSameOrInside("C:\\Data", "C:\\DATA\\sub"));
    EXPECT_TRUE(IsSameOrInside("C:\\", "C:\\anything"));
    // "C:\Data" is a prefix of this text, but the next character is not a backslash, so the
    // component differs.
    EXPECT_FALSE(IsSameOrInside("C:\\Data", "C:\\Database"));
    EXPECT_FALSE(IsSameOrInside("C:\\Data", "C:\\"));
}

TEST(FileTimes, MillisecondsSince1970AgainstTicksSince1601)
{
    EXPECT_EQ(FileTimeToMilliseconds(116444736000000000ull), 0);
    // Zero ticks is the start of 1601, 11644473600 seconds before 1970.
    EXPECT_EQ(FileTimeToMilliseconds(0), -11644473600000);
    EXPECT_EQ(FileTimeToMilliseconds(116444736000000000ull - 5000), 0);  // division truncates toward zero
    EXPECT_EQ(FileTimeToMilliseconds(116444736000000000ull + 978307200000ull * 10000), 978307200000);

    uint64_t ticks = 0;
    ASSERT_TRUE(MillisecondsToFileTime(978307200123, &ticks));
    EXPECT_EQ(ticks, (978307200123ull + 11644473600000ull) * 10000);
    EXPECT_EQ(FileTimeToMilliseconds(ticks), 978307200123);
    ASSERT_TRUE(MillisecondsToFileTime(-11644473600000, &ticks));
    EXPECT_EQ(ticks, 0u);
    EXPECT_FALSE(MillisecondsToFileTime(-11644473600001, &ticks));  // before 1601
    // This value times 10000 still fits in a signed 64-bit integer, but with the 1601 offset added
    // first the ticks go past INT64_MAX.
    EXPECT_FALSE(MillisecondsToFileTime(INT64_MAX / 10000, &ticks));
    EXPECT_FALSE(MillisecondsToFileTime(INT64_MIN, &ticks));
}

TEST(DiskSpace, KindsFromBytesAndFromClusters)
{
    const uint64_t total = 500, to_caller = 120, total_free = 150;
    // Used space is the total less what the caller may use, 500 - 120 = 380, and not 500 - 150 =
    // 350.
    EXPECT_EQ(DiskSpaceFromBytes(total, to_caller, total_free, DISK_SPACE_USED), 380u);
    EXPECT_EQ(DiskSpaceFromBytes(total, to_caller, total_free, DISK_SPACE_FREE_TO_CALLER), 120u);
    EXPECT_EQ(DiskSpaceFromBytes(total, to_caller, total_free, DISK_SPACE_TOTAL), 500u);
    EXPECT_EQ(DiskSpaceFromBytes(total, to_caller, total_free, DISK_SPACE_TOTAL_FREE), 150u);
    // A kind outside the known ones answers the total.
    EXPECT_EQ(DiskSpaceFromBytes(total, to_caller, total_free, 7), 500u);

    // 64 sectors of 512 bytes a cluster: the products need 64 bits.
    const uint64_t cluster = 64 * 512;
    // A cluster is 32768 bytes, so 2000000 used clusters come to 65536000000 bytes, well past 32
    // bits.
    EXPECT_EQ(DiskSpaceFromClusters(64, 512, 1000000, 3000000, DISK_SPACE_USED), 2000000 * cluster);
    EXPECT_EQ(DiskSpaceFromClusters(64, 512, 1000000, 3000000, DISK_SPACE_FREE_TO_CALLER), 1000000 * cluster);
    // The cluster form takes a single free count, so both free kinds give the same answer.
    EXPECT_EQ(DiskSpaceFromClusters(64, 512, 1000000, 3000000, DISK_SPACE_TOTAL_FREE), 1000000 * cluster);
    EXPECT_EQ(DiskSpaceFromClusters(64, 512, 1000000, 3000000, DISK_SPACE_TOTAL), 3000000 * cluster);
}

}  // namespace
