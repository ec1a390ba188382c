// The stream classes with a collection at every allocation check: values
// made by the members stay alive while they are built, and streams nobody
// holds are swept (files closed) without harm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/corelib/corelib.h"
#include "engine/vm/convert.h"
#include "engine/vm/engine_stream.h"
#include "engine/vm/error.h"
#include "engine/vm/module.h"
#include "engine/vm/string.h"
#include "objects/desktop/streams/file_stream.h"
#include "objects/desktop/streams/string_stream.h"

namespace {

// Runs the source with the core library and both stream classes; the
// result's text, or the failure.
std::string run_under_collection(const std::string& source)
{
    ClassRegistrarList core = corelib_registrars();
    std::vector<ClassRegistrar> registrars(core.registrars, core.registrars + core.count);
    registrars.push_back(FileStream_Register);
    registrars.push_back(StringStream_Register);
    ClassRegistrarList list = {registrars.data(), registrars.size()};
    ScriptVM* vm = vm_create(kVmDefaultStackCells, 2, 0, 0, &list);
    if (!vm) return "no interpreter";
    vm->collect_at_every_check = true;
    vm->heap.threshold = 0;
    std::string out;
    EngineStream* image = compile_source_text(vm, source.c_str(), 0, nullptr, nullptr);
    CompiledScript* script = image ? module_load_memory(engine_stream_bytes(image), engine_stream_length(image)) : nullptr;
    if (image) engine_stream_close(image);
    if (!script) {
        out = std::string("compile: ") + vm->message;
    } else if (!module_run(vm, script)) {
        out = std::string("runtime: ") + vm->message;
    } else {
        vm_host_entry(vm, false, true, [&] {
            char* text = nullptr;
            ScriptValue value;
            value_to_string(vm, vm->result, &value);
            text = string_to_ansi(vm, value);
            out = text;
            vm_free(text);
            return 1;
        });
    }
    if (script) module_free(script);
    vm_destroy(vm);
    return out;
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
