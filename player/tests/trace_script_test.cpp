#include <gtest/gtest.h>

#include "engine/vm/string.h"
#include "engine/vm/vm.h"
#include "test_support.h"
#include "trace_log.h"
#include "trace_log_script.h"

namespace {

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
    ScriptValue args[4] = {value_int(3), value_int(5), value_bool(true), value_undefined()};
    EXPECT_EQ(WriteTraceLine(vm, args), 0);  // no log: nothing, no error

    ASSERT_TRUE(OpenTraceFile(path));
    EXPECT_NE(WriteTraceLine(vm, args), 0);
    ScriptValue none[1] = {value_int(0)};
    WriteTraceLine(vm, none);
    TraceTextW(vm, u"w\u00e9");
    TraceTextA(vm, "ansi");
    vm_set_trace_sink(vm, TraceSinkToLog, nullptr);
    vm_trace(vm, "a warning");
    EXPECT_EQ(ReadFileBytes(path), Bytes("5trueundefined\r\n\r\nw\xe9\r\nansi\r\na warning\r\n"));
}

}  // namespace
