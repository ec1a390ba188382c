// Every member of the host classes with bad arguments (bad_arguments.zss)
// under Wine, in a scratch folder of its own: the run must end with the
// script's last value, whatever each member answered.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/corelib/tests/script_runner.h"
#include "player/classes/class_registration.h"

namespace {

std::string ReadScript()
{
    std::ifstream in(QV_SOURCE_DIR "/player/classes/tests/bad_arguments.zss", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(HostClassSweep, EveryMemberAnswersBadArguments)
{
    const std::string script = ReadScript();
    ASSERT_FALSE(script.empty());
    char temp[MAX_PATH] = "";
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    const std::string folder = std::string(temp) + "qv_host_class_sweep";
    CreateDirectoryA(folder.c_str(), nullptr);
    char previous[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    std::string answer;
    {
        ScriptRunner runner(player_class_registrars());
        answer = runner.run(script);
    }
    SetCurrentDirectoryA(previous);
    EXPECT_EQ("every member answered", answer);
    // What the members made (files, a folder) goes with the scratch folder.
    std::string command = "cmd /c rmdir /s /q \"" + folder + "\"";
    std::system(command.c_str());
}

}  // namespace
