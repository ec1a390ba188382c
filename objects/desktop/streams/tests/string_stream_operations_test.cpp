// The StringStream operations other host classes call.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/corelib/corelib.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "objects/desktop/streams/string_stream.h"

namespace {

// Gives each test its own VM, made by open with or without the StringStream class. Values that
// must outlive a collection go through keep, and TearDown undoes both.
class StringStreamOperations : public ::testing::Test {
protected:
    // Each test calls this first, since vm is null until then.
    void open(bool with_class)
    {
        ClassRegistrarList core = corelib_registrars();
        registrars.assign(core.registrars, core.registrars + core.count);
        if (with_class) registrars.push_back(StringStream_Register);
        ClassRegistrarList list = {registrars.data(), registrars.size()};
        vm = vm_create(kVmDefaultStackCells, 2, 0, 0, &list);
        ASSERT_NE(nullptr, vm);
    }
    void TearDown() override
    {
        // The roots belong to the VM, so they are removed while it still exists.
        for (RootNode* node : roots) vm_root_remove(vm, node);
        if (vm) vm_destroy(vm);
    }
    // Roots the value so that a collection cannot sweep it, and hands it back for use inside an
    // expression.
    ScriptValue keep(const ScriptValue& value)
    {
        roots.push_back(vm_root_add(vm, value));
        return value;
    }

    std::vector<ClassRegistrar> registrars;
    std::vector<RootNode*> roots;
    ScriptVM* vm = nullptr;
};

TEST_F(StringStreamOperations, BytesInAndOut)
{
    open(true);
    // The zero byte and 0xFF show that the count decides the length and that bytes above 127
    // survive.
    const char bytes[] = {'a', 0, 'b', (char)0xFF};
    ScriptValue value;
    StreamFromBytes(vm, &value, bytes, sizeof bytes);
    keep(value);
    MemoryStream* stream = StringStream_StreamOf(vm, value);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(4u, GetStreamLength(stream));
    // A stream made from bytes reads from the start and writes after the last byte.
    EXPECT_EQ(0, stream->GetPosition());
    EXPECT_EQ(4, stream->PutPosition());

    // The copy starts at the beginning whatever the positions are, and
    // leaves them and the end-of-file state alone.
    stream->SeekGet(4);
    // Reading at the end sets the end-of-file state that AtEnd must still report after the copies.
    EXPECT_EQ(-1, stream->Get());
    char out[8];
    // The filler reveals a copy that writes more than the stream's four bytes.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(4u, StreamCopyBytes(vm, value, out, sizeof out));
    EXPECT_EQ(0, std::memcmp(out, bytes, 4));
    EXPECT_EQ('x', out[4]);
    // Here the count is the smaller number and limits the copy.
    EXPECT_EQ(2u, StreamCopyBytes(vm, value, out, 2));
    EXPECT_EQ(4, stream->GetPosition());
    EXPECT_TRUE(stream->AtEnd());

    EXPECT_EQ(0u, StreamCopyBytes(vm, value_int(5), out, sizeof out));
    EXPECT_EQ(nullptr, StringStream_StreamOf(vm, value_null()));
}

TEST_F(StringStreamOperations, WrapTakesTheStream)
{
    open(true);
    MemoryStream* stream = new MemoryStream();
    stream->Write("xyz", 3);
    ScriptValue value;
    WrapStream(stream, vm, &value);
    keep(value);
    // The same pointer comes back: the stream is taken over, not copied.
    EXPECT_EQ(stream, StringStream_StreamOf(vm, value));
    EXPECT_TRUE(value_is_instance_of(value, vm, "StringStream"));

    WrapStream(nullptr, vm, &value);
    EXPECT_EQ(TagNull, value.tag);
    StreamFromBytes(vm, &value, nullptr, 0);
    EXPECT_EQ(0u, GetStreamLength(StringStream_StreamOf(vm, keep(value))));
}

TEST_F(StringStreamOperations, NullWithoutTheClass)
{
    // Without the class both operations must still settle their result.
    open(false);
    ScriptValue value;
    StreamFromBytes(vm, &value, "ab", 2);
    EXPECT_EQ(TagNull, value.tag);
    WrapStream(new MemoryStream(), vm, &value);  // destroyed, not leaked
    EXPECT_EQ(TagNull, value.tag);
}

}  // namespace
