// The portable rules behind RegKey and Ini: key paths, access masks, string
// blocks and write times.
#include <gtest/gtest.h>

#include <string>

#include "objects/desktop/registry/registry_paths.h"
#include "objects/desktop/registry/registry_time.h"
#include "objects/desktop/registry/string_blocks.h"

namespace {

// Root names match in any letter case but must be followed by a backslash or the end: "HKLMX" and
// "HKL" are relative. The separating backslash is dropped, so "HKCR\" has an empty subkey, while a
// leading backslash makes the whole path relative.
TEST(RegistryPaths, SplitsAtTheRootName)
{
    struct Case {
        const char* path;
        bool rooted;
        uint32_t root;
        const char* subkey;
    } cases[] = {
        {"HKLM", true, kRootLocalMachine, ""},
        {"hklm\\Software", true, kRootLocalMachine, "Software"},
        {"HkCu\\Software\\A\\B", true, kRootCurrentUser, "Software\\A\\B"},
        {"HKCR\\", true, kRootClassesRoot, ""},
        {"HKU", true, kRootUsers, ""},
        {"HKPD", true, kRootPerformanceData, ""},
        {"HKCC\\x", true, kRootCurrentConfig, "x"},
        {"HKDD\\x", true, kRootDynData, "x"},
        {"Software\\A", false, 0, "Software\\A"},
        {"HKEY_LOCAL_MACHINE\\Software", false, 0, "HKEY_LOCAL_MACHINE\\Software"},
        {"HKLMX", false, 0, "HKLMX"},
        {"HKL", false, 0, "HKL"},
        {"", false, 0, ""},
        {"\\HKLM", false, 0, "\\HKLM"},
    };
    for (const Case& c : cases) {
        RegistryPath path = registry_split_path(c.path);
        EXPECT_EQ(path.rooted, c.rooted) << c.path;
        // The 0 in the relative rows is only a filler; the root is compared when the path has one.
        if (c.rooted) {
            EXPECT_EQ(path.root, c.root) << c.path;
        }
        EXPECT_EQ(path.subkey, c.subkey) << c.path;
    }
}

// The position in the list is the index scripts pass to create. Any index outside 0 to 9 gives the
// same full access mask as index 0.
TEST(RegistryPaths, CreateAccessByIndex)
{
    const uint32_t masks[] = {0xF003F, 0x20, 0x4, 0x8, 0x20019, 0x10, 0x1, 0x20019, 0x2, 0x20006};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(registry_create_access(i), masks[i]) << i;
    for (int64_t index : {-1LL, 10LL, 1LL << 40, -(1LL << 40)}) EXPECT_EQ(registry_create_access(index), 0xF003Fu);
}

// The length is passed explicitly because a string built from a bare literal would end at its
// first NUL.
std::string bytes(const char* text, size_t n) { return std::string(text, n); }

// An empty string ends the block, so "b" after the double NUL is lost and a block that starts with
// a NUL gives nothing. A last string without its NUL is kept.
TEST(StringBlocks, SplitStopsAtTheFirstEmptyString)
{
    struct Case {
        std::string block;
        std::vector<std::string> strings;
    } cases[] = {
        {bytes("a\0bc\0\0", 6), {"a", "bc"}},
        {bytes("a\0bc", 4), {"a", "bc"}},
        {bytes("a\0\0b\0", 5), {"a"}},
        {bytes("\0a\0", 3), {}},
        {"", {}},
        {"abc", {"abc"}},
    };
    for (const Case& c : cases) EXPECT_EQ(string_block_split(c.block.data(), c.block.size()), c.strings);
}

// Blocks shorter than two bytes get both NULs whatever they hold, so a single NUL grows to three.
// The two functions differ only in the last row.
TEST(StringBlocks, ClosingForTheRegistryAndTheProfile)
{
    struct Case {
        std::string block, registry, profile;
    } cases[] = {
        {"", bytes("\0\0", 2), bytes("\0\0", 2)},
        {"a", bytes("a\0\0", 3), bytes("a\0\0", 3)},
        {bytes("\0", 1), bytes("\0\0\0", 3), bytes("\0\0\0", 3)},
        {"ab", bytes("ab\0\0", 4), bytes("ab\0\0", 4)},
        {bytes("a=1\0b=2\0", 8), bytes("a=1\0b=2\0\0", 9), bytes("a=1\0b=2\0\0", 9)},
        {bytes("a\0\0", 3), bytes("a\0\0", 3), bytes("a\0\0", 3)},
        // A last string cut to one byte: the registry gets the bytes as
        // they stand; the profile call needs its double NUL.
        {bytes("a\0b", 3), bytes("a\0b", 3), bytes("a\0b\0\0", 5)},
    };
    for (const Case& c : cases) {
        // Both functions change their argument in place, so each gets its own copy.
        std::string registry = c.block, profile = c.block;
        string_block_close_for_registry(&registry);
        string_block_close_for_profile(&profile);
        EXPECT_EQ(registry, c.registry);
        EXPECT_EQ(profile, c.profile);
    }
}

TEST(RegistryTime, FiletimeToScriptTime)
{
    // Ticks from 1601 to 1970: 11644473600 seconds of 10,000,000 ticks each. Earlier times come
    // out negative, as the row for 0 shows.
    const uint64_t unix_epoch = 116444736000000000ULL;
    EXPECT_EQ(registry_time_from_filetime(unix_epoch), 0.0);
    EXPECT_EQ(registry_time_from_filetime(0), -11644473600000.0);
    // 12345678 ticks at 10,000 to the millisecond are 1234.5678, cut to 1234.
    EXPECT_EQ(registry_time_from_filetime(unix_epoch + 12345678), 1234.0);  // ticks below a millisecond drop
    EXPECT_EQ(registry_time_from_filetime(unix_epoch + 15778368000000000ULL), 1577836800000.0);  // 2020-01-01
    // The largest tick count must be divided as an unsigned number; read as signed it would be -1.
    EXPECT_EQ(registry_time_from_filetime(UINT64_MAX), 1844674407370955.0 - 11644473600000.0);
}

}  // namespace
