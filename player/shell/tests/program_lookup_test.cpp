/*
 * Checks how a command text is split into program and arguments, and in which order places are
 * tried to find the program. The search never touches the disk: the fixture's callbacks answer
 * from two sets of paths and note each path asked for, so a test can read the search order from
 * that list. Files accumulate within a test, and each addition may change the answer.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "program_lookup.h"

namespace {

TEST(SplitProgramArguments, QuotesBlanksOrNeither)
{
    struct Case {
        const char* text;
        const char* program;
        const char* arguments;
    } cases[] = {
        {"\"C:\\Program Files\\tool.exe\" -x", "C:\\Program Files\\tool.exe", " -x"},
        {"tool.exe a b", "tool.exe", " a b"},
        {"notepad.exe", "notepad.exe", ""},
        {"a\"b\"c d", "ab", "c d"},  // everything after the last quote
        {"\"tool.exe\"", "tool.exe", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Both outputs start as "old", so the rows with empty results prove that they are
        // overwritten and not just left alone.
        std::string program = "old", arguments = "old";
        SplitProgramArguments(program, c.text, arguments);
        EXPECT_EQ(c.program, program) << c.text;
        EXPECT_EQ(c.arguments, arguments) << c.text;
    }
}

class ProgramFiles : public ::testing::Test {
protected:
    ProgramFiles()
    {
        search_.fileExists = [this](const std::string& path) {
            asked_.push_back(path);
            return files_.count(path) != 0;
        };
        // An empty string means that the archive has no such file; otherwise the path of the
        // extracted copy is returned.
        search_.extractFromArchive = [this](const std::string& path) {
            return archive_.count(path) ? "W:\\work\\_extra\\" + path : std::string();
        };
        search_.programFolder = "P:\\app\\";
        search_.systemFolder = "C:\\WINDOWS\\system32";
        search_.windowsFolder = "C:\\WINDOWS";
        // The empty element between the two semicolons must be skipped: the expected list has no
        // path for it.
        search_.pathVariable = "D:\\bin;;E:\\tools";
    }
    std::set<std::string> files_, archive_;
    std::vector<std::string> asked_;
    ProgramSearch search_;
};

TEST_F(ProgramFiles, SearchOrder)
{
    // Nothing exists yet, so the search runs to its end and asked_ shows the full order. The name
    // is tried as given, with no extension added.
    EXPECT_EQ("", FindProgramFile("notepad", search_));
    EXPECT_EQ((std::vector<std::string>{"P:\\app\\notepad", "P:\\app\\fscommand\\notepad",
                                        "C:\\WINDOWS\\system32\\notepad", "C:\\WINDOWS\\notepad", "D:\\bin\\notepad",
                                        "E:\\tools\\notepad"}),
              asked_);

    // From here each step adds a file in an earlier place and leaves the later ones, so each new
    // answer proves which place wins.
    files_ = {"C:\\WINDOWS\\notepad.exe", "E:\\tools\\notepad.exe"};
    EXPECT_EQ("C:\\WINDOWS\\notepad.exe", FindProgramFile("notepad.exe", search_));

    files_.insert("P:\\app\\fscommand\\notepad.exe");
    EXPECT_EQ("P:\\app\\fscommand\\notepad.exe", FindProgramFile("/notepad.exe", search_));

    archive_ = {"notepad.exe"};
    files_.insert("W:\\work\\_extra\\notepad.exe");
    EXPECT_EQ("W:\\work\\_extra\\notepad.exe", FindProgramFile("notepad.exe", search_));
}

TEST_F(ProgramFiles, AbsoluteNamesAndSlashes)
{
    files_ = {"C:\\games\\run.exe", "P:\\app\\sub\\run.exe"};
    EXPECT_EQ("C:\\games\\run.exe", FindProgramFile("C:/games/run.exe", search_));
    EXPECT_EQ("", FindProgramFile("C:\\games\\other.exe", search_));
    // Two absolute names, one question each, make asked_ hold 2 paths.
    EXPECT_EQ(1u, asked_.size() - 1);  // an absolute name is not searched for elsewhere
    // A leading slash does not make a name absolute: it is dropped and the rest is joined to the
    // program folder.
    EXPECT_EQ("P:\\app\\sub\\run.exe", FindProgramFile("/sub/run.exe", search_));
    EXPECT_EQ("", FindProgramFile("", search_));
    EXPECT_EQ("", FindProgramFile("\\", search_));
}

}  // namespace
