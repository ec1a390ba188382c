// DataFile's encrypted files with a project password, run from scripts on
// files in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "player/classes/class_registration.h"
#include "player/project_password.h"
#include "player/tests/test_support.h"
#include "tools/zscript/script_runner.h"

namespace {

void CollectLine(void* user, const char* line) { static_cast<std::vector<std::string>*>(user)->push_back(line); }

class DataFileEncrypted : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const ClassRegistrarList registrars = player_class_registrars();
        runner_set_registrars(&registrars);
        EncodeProjectPassword("project pw", ProjectMovieList().projectPassword);
    }
    void TearDown() override { FreeMovieList(ProjectMovieList()); }

    // Runs source in a fresh interpreter with `dir` holding the scratch
    // folder; answers its trace lines.
    std::vector<std::string> Run(const std::string& source)
    {
        std::string folder;
        for (char c : scratch.path()) {
            if (c == '\\') folder += '\\';
            folder += c;
        }
        std::vector<std::string> lines;
        ScriptSession session = session_open(CollectLine, &lines);
        std::string result, diagnostics;
        EXPECT_EQ(RUN_OK, session_eval(&session, ("var dir = \"" + folder + "\";\n" + source).c_str(), &result,
                                       &diagnostics))
            << diagnostics;
        session_close(&session);
        return lines;
    }

    std::string Path(const char* name) const { return scratch.path() + name; }

    ScratchFolder scratch;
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
