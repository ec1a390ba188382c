// DataFile's encrypted files with a project password, run from scripts on
// files in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "player/project_password.h"
#include "player/tests/scratch_script_fixture.h"

namespace {

// Runs with a project password set.
class DataFileEncrypted : public ScratchScriptFixture {
protected:
    void SetUp() override { EncodeProjectPassword("project pw", ProjectMovieList().projectPassword); }
    void TearDown() override { FreeMovieList(ProjectMovieList()); }
};

bool Contains(const std::vector<uint8_t>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST_F(DataFileEncrypted, SaveAndEncThenLoadAndDecRestoresTheGlobals)
{
    Run("var secretConfig = {}; secretConfig.user = 'alice'; secretConfig.tries = 3;"
        "var secretList = [true, 2.5];"
        "DataFile.saveAndEnc(dir + 'sealed.dat', 'secretConfig', 'secretList');");
    std::vector<uint8_t> sealed = ReadFileBytes(Path("sealed.dat"));
    ASSERT_FALSE(sealed.empty());
    EXPECT_EQ(0u, sealed.size() % 8);
    for (const char* name : {"secretConfig", "secretList", "alice", "type"}) EXPECT_FALSE(Contains(sealed, name)) << name;

    EXPECT_EQ((std::vector<std::string>{"true", "alice 3 number", "2 true 2.5"}),
              Run("var loaded = DataFile.loadAndDec(dir + 'sealed.dat'); trace(loaded);"
                  "trace(secretConfig.user, ' ', secretConfig.tries, ' ', typeof secretConfig.tries);"
                  "trace(secretList.length, ' ', secretList[0], ' ', secretList[1]);"));

    // A plain load of the container finds no sections.
    EXPECT_EQ((std::vector<std::string>{"true 0"}),
              Run("var secretConfig = 0; var loaded = DataFile.load(dir + 'sealed.dat'); trace(loaded, ' ', secretConfig);"));
}

TEST_F(DataFileEncrypted, UnreadableContainersLoadNothing)
{
    // Shorter than its length field: the decryption fails and nothing loads.
    ASSERT_TRUE(WriteFileBytes(Path("short.dat"), {1, 2, 3}));
    EXPECT_EQ((std::vector<std::string>{"false false"}),
              Run("var loaded = DataFile.loadAndDec(dir + 'short.dat'); var missing = DataFile.loadAndDec(dir + 'none');"
                  "trace(loaded, ' ', missing);"));
}

}  // namespace
