// The global interpreter, the script resource cache and the fscommand
// commands, with compiled scripts held as packed resources in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/vm/script_interp.h"
#include "fscommand.h"
#include "packed_record.h"
#include "player_scripts.h"
#include "project_resources.h"
#include "script_resources.h"

namespace {

using MemoryResources = MemoryScriptResources;

// Stands in for the frame and logs each request as one string, so that a test compares both which
// calls arrived and their order.
class RecordingWindow : public FsCommandWindow {
public:
    std::vector<std::string> calls;
    int count_seen = -1;
    void QueueAsyncRun(const std::string& name) override { calls.push_back("queue " + name); }
    void CloseMainWindow() override
    {
        // Read inside the call, because the count is back at 0 once the command has returned. A
        // remaining -1 means that no close request came.
        count_seen = ReentrancyCount();
        calls.push_back("close");
    }
    void DeferScriptQuit() override { calls.push_back("defer quit"); }
    void ApplyWindowSettings() override { calls.push_back("apply"); }
    void ExecProgram(const std::string& text) override { calls.push_back("exec " + text); }
};

// Reads what the last script left in the VM's result slot. There must be a live interpreter: after
// a quit interp() is null.
int64_t ResultInteger(const PlayerScripts& scripts)
{
    const ScriptValue& v = scripts.interp()->vm->result;
    EXPECT_EQ(TagInteger, v.tag);
    return v.u.i;
}

TEST(ScriptResourceCache, HashAndBuckets)
{
    EXPECT_EQ(0u, ScriptNameHash(""));
    EXPECT_EQ(97u, ScriptNameHash("a"));
    EXPECT_EQ(3138u, ScriptNameHash("ab"));  // (97 << 5) ^ 98
    EXPECT_NE(ScriptNameHash("Initialize"), ScriptNameHash("initialize"));  // case is kept
}

TEST(ScriptResourceCache, LoadsOnceAndNeverRemembersAMissingResource)
{
    int loads = 0;
    // The image is just the bytes of the name. Find hands out an entry for it all the same, so the
    // cache can be tested without compiling anything.
    ScriptResourceCache cache([&](const std::string& name, std::vector<uint8_t>& image) {
        loads++;
        if (name == "missing") return false;
        image.assign(name.begin(), name.end());
        return true;
    });
    ScriptCacheEntry* first = cache.Find("Run");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, cache.Find("Run"));
    EXPECT_EQ(1, loads);
    EXPECT_EQ(nullptr, cache.Find("missing"));
    EXPECT_EQ(nullptr, cache.Find("missing"));
    // One load for "Run" and one for each failed look-up. A failure leaves no entry behind, so the
    // loader is asked again every time.
    EXPECT_EQ(3, loads);

    // A name differing in case lands in its own bucket here: its own entry
    // (the loader sees it as asked for); in the same bucket it would be found.
    unsigned a = ScriptNameHash("Run") % kScriptCacheBuckets, b = ScriptNameHash("RUN") % kScriptCacheBuckets;
    ScriptCacheEntry* upper = cache.Find("RUN");
    ASSERT_NE(nullptr, upper);
    // Comparing the buckets first keeps this true for any bucket count: a shared bucket must give
    // the same entry, different buckets a second one.
    EXPECT_EQ(a == b, upper == first);
    // The entry keeps the spelling it was first asked for, and its pointer still holds after the
    // later look-ups.
    EXPECT_EQ("Run", first->name);

    cache.Clear();
    for (unsigned i = 0; i < kScriptCacheBuckets; i++) EXPECT_EQ(0u, cache.BucketLength(i));
}

class Dispatch : public ::testing::Test {
protected:
    // Scripts added after construction are found too, so the loader refers to resources_ and holds
    // no copy. The member order matters: resources_ is built before scripts_ and destroyed after
    // it.
    Dispatch() : scripts_(ResourceScriptLoader(resources_), nullptr) {}
    void Run(const char* command, const char* argument)
    {
        DispatchFsCommand(scripts_, window_, settings_, command, argument);
    }

    MemoryResources resources_;
    PlayerScripts scripts_;
    RecordingWindow window_;
    ProjectSettings settings_;
};

TEST_F(Dispatch, CommandsMatchIgnoringCaseAndResourcesTooByTheirBucket)
{
    resources_.AddScript("Initialize", "var answer = 40 + 2; answer;");
    // Two matches ignore case here: the command name in the dispatcher, and the resource name in
    // the memory provider, which stores it as "Initialize".
    Run("ZELPH_RUN", "initialize");
    ASSERT_NE(nullptr, scripts_.interp());
    EXPECT_EQ(42, ResultInteger(scripts_));
    EXPECT_EQ(FsCommandKind::ZelphRun, MatchFsCommand("zelph_run"));
    EXPECT_EQ(FsCommandKind::Quit, MatchFsCommand("QUIT"));
    // The whole name has to match; a known command with one more letter is already an unknown one.
    EXPECT_EQ(FsCommandKind::Other, MatchFsCommand("Zelph_Runs"));
    EXPECT_EQ(FsCommandKind::Other, MatchFsCommand(nullptr));
    EXPECT_EQ(0, ReentrancyCount());
}

TEST_F(Dispatch, AMissingScriptDoesNothingAndIsLookedUpAgain)
{
    Run("Zelph_Run", "absent");
    EXPECT_EQ(nullptr, scripts_.interp());  // no interpreter for nothing
    int lookups = resources_.lookups;
    Run("Zelph_Run", "absent");
    // Only growth is required, which leaves open how many look-ups one command makes.
    EXPECT_GT(resources_.lookups, lookups);
}

TEST_F(Dispatch, ACorruptResourceIsPassedOver)
{
    // Five bytes that do not form a packed script. The command has to give up before it creates an
    // interpreter.
    resources_.scripts["broken"] = {'Q', 'M', 1, 2, 3};
    Run("Zelph_Run", "broken");
    EXPECT_EQ(nullptr, scripts_.interp());
}

TEST_F(Dispatch, ACachedScriptRunsAgainInANewInterpreterAfterQuit)
{
    // Each image's constants sit where its first run put them; after a quit
    // they must be loaded into the new interpreter, not read at the old base.
    resources_.AddScript("a", "\"alpha\".length;");
    // After the quit this script runs first, so "beta" may take the place "alpha" had. Reading a
    // at its old base could then give 4 instead of 5. The sum here is 4 + 5 = 9.
    resources_.AddScript("b", "var t = \"beta\"; var u = \"gamma\"; (t + u).length;");
    Run("Zelph_Run", "a");
    EXPECT_EQ(5, ResultInteger(scripts_));
    Run("Zelph_Run", "a");  // same interpreter: the recorded base
    EXPECT_EQ(5, ResultInteger(scripts_));
    Run("Zelph_Quit", "");
    EXPECT_EQ(nullptr, scripts_.interp());
    Run("Zelph_Run", "b");  // its constants now sit where a's did
    EXPECT_EQ(9, ResultInteger(scripts_));
    Run("Zelph_Run", "a");
    EXPECT_EQ(5, ResultInteger(scripts_));
}

TEST_F(Dispatch, QuitInsideAnotherScriptCallWaitsForIt)
{
    // A Zelph_Quit raised while a script pumps messages: the interpreter
    // below it keeps running, and the frame is asked to quit later.
    Run("Zelph_Eval", "var kept = 7;");
    ASSERT_NE(nullptr, scripts_.interp());
    {
        // Raises the re-entrancy count as a running script does. The block ends before the second
        // quit, which therefore finds no outer call and takes effect at once.
        ScriptCallScope running;
        Run("Zelph_Quit", "");
        EXPECT_NE(nullptr, scripts_.interp());
        EXPECT_EQ((std::vector<std::string>{"defer quit"}), window_.calls);
    }
    Run("Zelph_Eval", "kept;");
    EXPECT_EQ(7, ResultInteger(scripts_));
    Run("Zelph_Quit", "");  // at the command's own level: at once
    EXPECT_EQ(nullptr, scripts_.interp());
    // Still only the deferred request from before: a quit at the outer level drops the interpreter
    // without calling the window.
    EXPECT_EQ(1u, window_.calls.size());
    EXPECT_EQ(0, ReentrancyCount());
}

TEST_F(Dispatch, EvalAndFileRunInTheGlobalInterpreter)
{
    Run("Zelph_Eval", "var kept = 5; kept * 3;");
    EXPECT_EQ(15, ResultInteger(scripts_));
    Run("Zelph_Eval", "kept + 1;");  // the same interpreter keeps its globals
    EXPECT_EQ(6, ResultInteger(scripts_));
    // A file that does not exist, a trace and an unknown command must all pass without a request
    // to the window.
    Run("Zelph_File", "no-such-file.zss");
    Run("Zelph_Trace", "anything");
    Run("unknown", "x");
    EXPECT_TRUE(window_.calls.empty());
}

TEST_F(Dispatch, FileRunsASourceFileByItsExtension)
{
    std::string path = (std::filesystem::temp_directory_path() / "qv_zelph_file_test.zss").string();
    {
        // The inner block closes the stream, so that the text is on disk before the command reads
        // the file.
        std::ofstream source(path, std::ios::binary);
        source << "var fromFile = 6 * 7;\nfromFile;\n";
    }
    Run("Zelph_File", path.c_str());
    // Removed before the assertion below, which would leave the test early on failure and the file
    // behind.
    std::remove(path.c_str());
    ASSERT_NE(nullptr, scripts_.interp());
    EXPECT_EQ(42, ResultInteger(scripts_));
}

TEST_F(Dispatch, WindowCommandsGoToTheFrameInsideTheCount)
{
    Run("Zelph_AsynRun", "later");
    Run("quit", "");
    Run("exec", "tool.exe a b");
    Run("fullscreen", "TRUE");
    EXPECT_EQ((std::vector<std::string>{"queue later", "close", "exec tool.exe a b", "apply"}), window_.calls);
    // The close request saw a count of 1: the dispatcher enters its scope before it calls the
    // window, and leaves it again by the check for 0 below.
    EXPECT_EQ(1, window_.count_seen);
    EXPECT_EQ(1u, settings_.windowSize);
    EXPECT_EQ(1u, settings_.borderStyle);
    EXPECT_EQ(0, ReentrancyCount());
    Run(nullptr, "x");  // a null command does nothing at all
    EXPECT_EQ(4u, window_.calls.size());
}

TEST(FullScreenSettings, TrueFalseOrNothing)
{
    struct Case {
        const char* argument;
        uint32_t size, border, shape;
    } cases[] = {
        {"true", 1, 1, 0}, {"TRUE", 1, 1, 0}, {"false", 0, 256, 0}, {"False", 0, 256, 0}, {"yes", 3, 16, 2}, {"", 3, 16, 2},
    };
    for (const Case& c : cases) {
        // The starting values 3, 16 and 2 differ from what "true" and "false" set, so the rows
        // "yes" and "" prove that other words change nothing. Both known words also reset the
        // shape to 0.
        ProjectSettings s;
        s.windowSize = 3;
        s.borderStyle = 16;
        s.windowShape = 2;
        SetFullScreenSettings(s, c.argument);
        EXPECT_EQ(c.size, s.windowSize) << c.argument;
        EXPECT_EQ(c.border, s.borderStyle) << c.argument;
        EXPECT_EQ(c.shape, s.windowShape) << c.argument;
    }
}

TEST(RunScriptOnce, RunsInAFreshInterpreterAndReportsMissingScripts)
{
    MemoryResources resources;
    resources.AddScript("AfterInstall", "var done = 1;");
    resources.AddScript("Failing", "throw \"stop\";");
    EXPECT_TRUE(RunScriptOnce(resources, "AfterInstall", nullptr));
    // A script that throws gives false just as a missing one does; the result alone does not tell
    // the two apart.
    EXPECT_FALSE(RunScriptOnce(resources, "Failing", nullptr));
    EXPECT_FALSE(RunScriptOnce(resources, "BeforeUninst", nullptr));
}

}  // namespace
