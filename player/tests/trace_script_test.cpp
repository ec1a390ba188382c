/*
 * Runs the script-facing trace and movie list functions against a real script VM and compares the
 * log file or the resulting array. Values go in as script values, are converted to text and end up
 * in the same process-wide log that the plain trace functions use.
 */
#include <gtest/gtest.h>

#include "engine/vm/string.h"
#include "engine/vm/vm.h"
#include "test_support.h"
#include "trace_log.h"
#include "trace_log_script.h"

namespace {

// Gives each test its own VM and scratch folder. The log is closed in TearDown, before the scratch
// member deletes the folder, because Windows cannot delete a file that is still open.
class ScriptTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        vm = vm_create(kVmDefaultStackCells, 2, 0, 0);
        ASSERT_NE(vm, nullptr);
        path = scratch.path() + "trace.txt";
    }
    void TearDown() override
    {
        CloseTraceFile();
        vm_destroy(vm);
    }
    ScriptVM* vm = nullptr;
    ScratchFolder scratch;
    std::string path;
};

TEST_F(ScriptTrace, ArgumentsAreConvertedAndJoinedWithoutSeparators)
{
    // The first element is the argument count and the arguments follow it, so 3 announces 5, true
    // and undefined.
    ScriptValue args[4] = {value_int(3), value_int(5), value_bool(true), value_undefined()};
    EXPECT_EQ(WriteTraceLine(vm, args), 0);  // no log: nothing, no error

    ASSERT_TRUE(OpenTraceFile(path));
    EXPECT_NE(WriteTraceLine(vm, args), 0);
    // A count of zero still writes a line, which is the empty one in the expected bytes.
    ScriptValue none[1] = {value_int(0)};
    WriteTraceLine(vm, none);
    TraceTextW(vm, u"w\u00e9");
    TraceTextA(vm, "ansi");
    // From here on the VM's own messages go to the same log.
    vm_set_trace_sink(vm, TraceSinkToLog, nullptr);
    vm_trace(vm, "a warning");
    EXPECT_EQ(ReadFileBytes(path), Bytes("5trueundefined\r\n\r\nw\xe9\r\nansi\r\na warning\r\n"));
}

}  // namespace

#include "engine/vm/array.h"
#include "movie_list_script.h"

namespace {

TEST_F(ScriptTrace, MovieNamesFillAnArrayInListOrder)
{
    MovieList movies;
    // The entry with value 2 is skipped without leaving a gap, so "main.swf" moves from list
    // position 2 to array index 1.
    movies.entries = {{"intro.swf", 1}, {"not a movie", 2}, {"main.swf", 1}};
    ScriptValue array;
    array_new(&array, vm, 0);
    EXPECT_EQ(BuildMovieNameArray(vm, array, movies), 2);
    ScriptValue* first = array_lookup(vm, array, 0);
    ScriptValue* second = array_lookup(vm, array, 1);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(string_equals_ascii(*first, "intro.swf"));
    EXPECT_TRUE(string_equals_ascii(*second, "main.swf"));
    EXPECT_EQ(array_lookup(vm, array, 2), nullptr);

    ScriptValue empty;
    array_new(&empty, vm, 0);
    EXPECT_EQ(BuildMovieNameArray(vm, empty, MovieList()), 0);
}

}  // namespace
