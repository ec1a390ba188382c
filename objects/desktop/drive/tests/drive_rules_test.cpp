// Which drive a text names, the drive type names and the drive list.
#include <gtest/gtest.h>

#include "objects/desktop/drive/drive_rules.h"

namespace {

const uint32_t kDrivesACZ = 1u << 0 | 1u << 2 | 1u << 25;

TEST(DriveRules, RootOfText)
{
    const struct {
        const char* text;
        const char* root;  // null: no drive
    } cases[] = {
        {"c:", "C:\\"},
        {"C:\\Windows\\System", "C:\\"},
        {"a:x", "A:\\"},
        {"z:", "Z:\\"},
        {"c", nullptr},
        {"", nullptr},
        {"d:", nullptr},  // not present
        {"1:", nullptr},
        {":c", nullptr},
        {"cc:", nullptr},
        {"\\\\server\\share", nullptr},
    };
    for (const auto& c : cases) {
        std::string root;
        bool found = drive_root_of_text(c.text, kDrivesACZ, &root);
        EXPECT_EQ(c.root != nullptr, found) << c.text;
        if (c.root && found) {
            EXPECT_EQ(c.root, root) << c.text;
        }
    }
}

TEST(DriveRules, TypeNames)
{
    const char* const expected[] = {"unknown", "no root dir", "removable", "fixed", "network", "cdrom", "ram disk",
                                    "unknown"};
    for (unsigned type = 0; type < 8; ++type) EXPECT_STREQ(expected[type], drive_type_name(type)) << type;
    EXPECT_STREQ("unknown", drive_type_name(0xFFFFFFFFu));
}

TEST(DriveRules, RootsOfTheMask)
{
    EXPECT_EQ((std::vector<std::string>{"A:\\", "C:\\", "Z:\\"}), drive_roots(kDrivesACZ));
    EXPECT_TRUE(drive_roots(0).empty());
    EXPECT_EQ(26u, drive_roots(0x3FFFFFF).size());
}

}  // namespace
