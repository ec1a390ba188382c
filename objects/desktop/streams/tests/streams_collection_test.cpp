// The stream classes with a collection at every allocation check: values
// made by the members stay alive while they are built, and streams nobody
// holds are swept (files closed) without harm.
#include <gtest/gtest.h>

#include <string>

#include "engine/corelib/tests/script_runner.h"
#include "objects/desktop/streams/file_stream.h"
#include "objects/desktop/streams/string_stream.h"

namespace {

// Runs the source with the core library and both stream classes; the
// result's text, or the failure.
std::string run_under_collection(const std::string& source)
{
    ScriptRunner runner({FileStream_Register, StringStream_Register});
    runner.vm->collect_at_every_check = true;
    runner.vm->heap.threshold = 0;
    return runner.run(source);
}

TEST(StreamsUnderCollection, MembersKeepTheirValues)
{
    EXPECT_EQ(run_under_collection(R"(
        var s = new StringStream();
        for (var i = 0; i < 60; i++) s.writeLine("line ", i);
        var parts = new Array();
        for (var i = 0; i < 30; i++) parts.push(s.read(9));
        var packed = s.compress();
        var plain = packed.uncompress();
        function shown() { new StringStream().write("x"); new FileStream(); return "obj"; }
        var o = new Object();
        o.toString = shown;
        var t = new StringStream();
        t.writeString(o, o);
        t.writeUnicodeString(o);
        for (var i = 0; i < 40; i++) new StringStream().write(i);
        var f = new FileStream();
        f.write(plain, o);
        f.pos = 0;
        var copy = f.read(100000);
        t.readString() + t.readString() + t.readUnicodeString() + ":" + parts[29].length + ":" +
            (plain.crc == s.crc) + ":" + (copy.length == s.length))"),
              "objobjobj:9:true:true");
}

}  // namespace
