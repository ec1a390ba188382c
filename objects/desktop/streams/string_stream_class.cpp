// The StringStream class: in-memory byte streams with compression, a
// checksum and file import and export, and the operations through which
// other host classes hand byte buffers to scripts.
#include <cstring>
#include <string>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/streams/stream_files.h"
#include "objects/desktop/streams/stream_members.h"
#include "objects/desktop/streams/stream_zlib.h"
#include "objects/desktop/streams/string_stream.h"

namespace {

// The order carries meaning: the shared members come first, then this class's methods up to
// SS_UNCOMPRESS, then the properties SS_CRC to SS_LENGTH, then the constants. StringStream_method
// and StringStream_property test these ranges, so a new member has to go inside the right one.
enum StringStreamMember {
    SS_SAVE_TO_FILE = STREAM_SHARED_COUNT, SS_READ_FROM_FILE, SS_COMPRESS, SS_UNCOMPRESS, SS_CRC, SS_GET_POS,
    SS_PUT_POS, SS_EOF, SS_LENGTH, SS_CONST_IN, SS_CONST_OUT, SS_CONST_EOF,
    SS_COUNT
};

// Indexed by StringStreamMember: a name must stand at the position of its enumerator, because
// class_member_index turns an atom into that number.
const char* const member_names[SS_COUNT] = {
    STREAM_SHARED_MEMBER_NAMES, "saveToFile", "readFromFile", "compress", "uncompress", "crc", "getPos",
    "putPos", "eof", "length", "$STREAM_IN", "$STREAM_OUT", "$STREAM_EOF",
};

// Used by compress when its first argument is no integer.
const int kDefaultCompressionLevel = 6;

// Instance data: the stream, or null once closed. The block itself lives as
// long as the script object, so members may look again after a script call.
struct StringStreamData {
    // Owned by this block: close deletes it and sets null, StringStream_destroy deletes what is
    // left.
    MemoryStream* stream;
};

// Lets the shared stream members work on a StringStream. It keeps the instance data rather than
// the stream, and looks the stream up at each transfer: converting an argument can run a script's
// toString, and that script may close this very stream. From then on reads give 0 bytes and writes
// fail, where a kept stream pointer would dangle.
class MemoryPort : public StreamPort {
public:
    explicit MemoryPort(StringStreamData* data) : data_(data) {}
    size_t ReadBytes(void* out, size_t n) override { return data_->stream ? data_->stream->Read(out, n) : 0; }
    bool WriteBytes(const void* bytes, size_t n) override
    {
        return data_->stream && data_->stream->Write(bytes, n);
    }

private:
    StringStreamData* data_;
};

// Null when the class is not registered in this VM; the exported operations below depend on that.
ClassDescriptor* string_stream_class(ScriptVM* vm) { return class_registered(vm, "StringStream"); }

// Takes over the stream in every case. If allocating the block or binding it throws, the stream
// and the block are released here and the exception goes on, so callers must not delete the stream
// themselves.
void new_string_stream(ScriptVM* vm, ClassDescriptor* cls, MemoryStream* stream, ScriptValue* result)
{
    StringStreamData* data = nullptr;
    try {
        data = (StringStreamData*)vm_calloc(vm, 1, sizeof(StringStreamData));
        data->stream = stream;
        class_bind(vm, result, cls, data);
    } catch (...) {
        delete stream;
        vm_free(data);
        throw;
    }
}

// Reads a line ending at LF, CR LF or a CR at the end; a CR inside the line
// is dropped and the line end is not part of the text.
void read_line(ScriptVM* vm, MemoryStream* stream, ScriptValue* result)
{
    std::string line;
    // At the end of the stream the loop is skipped and the result is an empty string.
    if (stream->Peek() >= 0) {
        for (int byte; (byte = stream->Get()) >= 0;) {
            if (byte == '\n') break;
            if (byte == '\r') {
                // Looks ahead without consuming: "ab\r\ncd" gives "ab" and leaves the position at
                // 'c', while "a\rb\n" gives "ab" because the CR is followed by neither LF nor the
                // end.
                int next = stream->Peek();
                if (next == '\n') stream->Get();
                if (next == '\n' || next < 0) break;
                continue;
            }
            line.push_back((char)byte);
        }
    }
    string_from_ansi(vm, result, line.data(), line.size());
}

// An integer is reduced to its low byte, so 321 puts back 65 and -1 puts back 255. Only a value
// that is no integer can give a negative unit, and then the stream steps back without a
// replacement byte.
void unget(MemoryStream* stream, const ScriptValue& value)
{
    int byte = value.tag == TagInteger ? (int)(value.u.i & 0xFF) : stream_first_unit(value);
    if (byte < 0) stream->Unget();
    else stream->Putback((uint8_t)byte);
}

// Reduces the value as unget does, but a value without a first unit writes nothing.
void put(MemoryStream* stream, const ScriptValue& value)
{
    int byte = value.tag == TagInteger ? (int)(value.u.i & 0xFF) : stream_first_unit(value);
    if (byte < 0) return;
    uint8_t low = (uint8_t)byte;
    stream->Write(&low, 1);
}

// The result is set to null first and stays so if the level or zlib fails. The packed bytes go
// into a new stream; the source is only read through Bytes(), whatever its read position.
void compress(ScriptVM* vm, ClassDescriptor* cls, MemoryStream* stream, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    ScriptValue level = proc_arg(args, 1);
    int64_t chosen = level.tag == TagInteger ? level.u.i : kDefaultCompressionLevel;
    // Tested on the 64-bit value before the cast to int: 4294967302 would otherwise be cut down to
    // 6 and accepted.
    if (chosen < -1 || chosen > 9) return;  // zlib refuses these levels
    std::vector<uint8_t> packed;
    const std::vector<uint8_t>& content = stream->Bytes();
    if (!ZlibCompress(content.data(), content.size(), (int)chosen, &packed)) return;
    new_string_stream(vm, cls, new MemoryStream(std::move(packed)), result);
}

// Works on the whole content like compress, and null again means failure. The output is bounded by
// the largest size a MemoryStream may have, so a small input cannot expand without limit.
void uncompress(ScriptVM* vm, ClassDescriptor* cls, MemoryStream* stream, ScriptValue* result)
{
    *result = value_null();
    std::vector<uint8_t> plain;
    const std::vector<uint8_t>& content = stream->Bytes();
    if (!ZlibUncompress(content.data(), content.size(), MemoryStream::kMaxSize, &plain)) return;
    new_string_stream(vm, cls, new MemoryStream(std::move(plain)), result);
}

// Writes the whole content, not just the part after the read position. A name that cannot be
// turned into a path ends the call without writing.
void save_to_file(ScriptVM* vm, MemoryStream* stream, const ScriptValue& name)
{
    std::string path;
    if (!stream_file_name(vm, name, &path)) return;
    const std::vector<uint8_t>& content = stream->Bytes();
    stream_write_file(path, content.data(), content.size());
}

// Failure gives undefined here, not null as in compress and uncompress. An empty file that can be
// read still gives a stream.
void read_from_file(ScriptVM* vm, ClassDescriptor* cls, const ScriptValue& name, ScriptValue* result)
{
    *result = value_undefined();
    std::string path;
    std::vector<uint8_t> bytes;
    if (!stream_file_name(vm, name, &path) || !stream_read_file(path, &bytes)) return;
    new_string_stream(vm, cls, new MemoryStream(std::move(bytes)), result);
}

// Answers 1 when the member was handled and 0 when it was not. Conversion to a string and
// readFromFile come before the test for an open stream, so both also work after close or without
// an instance.
int StringStream_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                        ScriptValue* args)
{
    StringStreamData* data = (StringStreamData*)instance;
    MemoryStream* stream = data ? data->stream : nullptr;
    if (atom == vm->atom_to_string) {
        // A closed stream has no content to show, so a fixed text stands in for it.
        if (!stream) value_static_ascii(vm, result, u"[object StringStream]");
        else string_from_ansi(vm, result, (const char*)stream->Bytes().data(), stream->Length());
        return 1;
    }
    int member = class_member_index(cls, atom, SS_COUNT);
    // Needs no stream of its own: it makes a new one from the class.
    if (member == SS_READ_FROM_FILE) {
        with_native_memory(vm, [&] { read_from_file(vm, cls, proc_arg(args, 1), result); });
        return 1;
    }
    // Refuses closed streams, unknown atoms, and the properties and constants that follow
    // SS_UNCOMPRESS in the enum.
    if (!stream || member < 0 || member > SS_UNCOMPRESS) return 0;
    *result = value_undefined();
    with_native_memory(vm, [&] {
        MemoryPort port(data);
        // The shared code gets the first chance; the switch below handles just the members it
        // declines.
        if (stream_shared_member(vm, port, member, args, result)) return;
        switch (member) {
        case STREAM_READ_LINE: read_line(vm, stream, result); break;
        case STREAM_PUT: put(stream, proc_arg(args, 1)); break;
        case STREAM_UNGET: unget(stream, proc_arg(args, 1)); break;
        case STREAM_FLUSH: break;  // nothing is buffered
        case STREAM_CLOSE:
            delete stream;
            // Must follow the delete: the script object lives on, and this null is what later
            // calls and StringStream_destroy test.
            data->stream = nullptr;
            break;
        case SS_SAVE_TO_FILE: save_to_file(vm, stream, proc_arg(args, 1)); break;
        case SS_COMPRESS: compress(vm, cls, stream, args, result); break;
        case SS_UNCOMPRESS: uncompress(vm, cls, stream, result); break;
        default: break;
        }
    });
    return 1;
}

// Serves reads (set is 0) and assignments. A recognized property answers 1 even if the assigned
// value is ignored; a closed stream or a member outside SS_CRC to SS_LENGTH answers 0.
int StringStream_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set,
                          ScriptValue* value)
{
    StringStreamData* data = (StringStreamData*)instance;
    MemoryStream* stream = data ? data->stream : nullptr;
    int member = class_member_index(cls, atom, SS_COUNT);
    if (!stream || member < SS_CRC || member > SS_LENGTH) return 0;
    if (set) {
        switch (member) {
        case SS_GET_POS: stream->SeekGet(stream_position_value(*value)); break;
        case SS_PUT_POS: stream->SeekPut(stream_position_value(*value)); break;
        case SS_LENGTH:
            // The test for a positive value comes before the unsigned cast, so a negative length
            // cannot pass as a huge one. Zero, negative, oversized and non-integer values change
            // nothing.
            if (value->tag == TagInteger && value->u.i > 0 && (uint64_t)value->u.i <= MemoryStream::kMaxSize)
                with_native_memory(vm, [&] { stream->ExtendTo((size_t)value->u.i); });
            break;
        default: break;  // crc and eof take no value
        }
        return 1;
    }
    switch (member) {
    case SS_CRC: *value = value_int(Crc32Of(stream->Bytes().data(), stream->Length())); break;
    case SS_GET_POS: *value = value_int(stream->GetPosition()); break;
    case SS_PUT_POS: *value = value_int(stream->PutPosition()); break;
    case SS_EOF: *value = value_bool(stream->AtEnd()); break;
    // The range test above leaves only SS_LENGTH for this case.
    default: *value = value_int((int64_t)GetStreamLength(stream)); break;
    }
    return 1;
}

// Constructing: an integer first argument is the open mode, else both.
void StringStream_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    ScriptValue mode = proc_arg(args, 1);
    MemoryStream* stream = nullptr;
    with_native_memory(vm, [&] {
        // The mask drops bits other than the two open modes, so an integer with neither bit opens
        // the stream with mode 0, not with the default.
        stream = new MemoryStream(mode.tag == TagInteger ? (int)(mode.u.i & MemoryStream::kInOut)
                                                         : MemoryStream::kInOut);
    });
    new_string_stream(vm, cls, stream, result);
}

// Calling the class like a function makes a new stream just as constructing does.
void StringStream_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    StringStream_construct(vm, cls, args, result);
}

// Runs for closed streams too; their stream is null, and deleting null does nothing.
void StringStream_destroy(ClassDescriptor*, void* instance)
{
    StringStreamData* data = (StringStreamData*)instance;
    if (!data) return;
    delete data->stream;
    vm_free(data);
}

}  // namespace

// The other operations find the class by the global name bound here, so until this has run for a
// VM they give null or 0.
void StringStream_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = StringStream_call;
    cls->method = StringStream_method;
    cls->property = StringStream_property;
    cls->construct = StringStream_construct;
    cls->destroy = StringStream_destroy;
    class_intern_members(vm, cls, member_names, SS_COUNT);
    class_bind_global(vm, cls, "StringStream");
    vm_global(vm, "$STREAM_IN") = value_int(MemoryStream::kIn);
    vm_global(vm, "$STREAM_OUT") = value_int(MemoryStream::kOut);
    // The same number that MemoryStream::Get answers at the end of the data.
    vm_global(vm, "$STREAM_EOF") = value_int(-1);
}

// A null stream counts as empty, so the answer of StringStream_StreamOf can be passed on
// unchecked.
size_t GetStreamLength(const MemoryStream* stream) { return stream ? stream->Length() : 0; }

// The pointer is borrowed: it ends with the script object or with a close, so it must not be
// deleted or kept across script calls.
MemoryStream* StringStream_StreamOf(ScriptVM* vm, const ScriptValue& value)
{
    if (value.tag != TagHostObject || !value.u.h->instance) return nullptr;
    // The descriptor is compared before the cast below, since instance data of another class has a
    // different layout.
    if (value.u.h->descriptor != string_stream_class(vm)) return nullptr;
    return ((StringStreamData*)value.u.h->instance)->stream;
}

void WrapStream(MemoryStream* stream, ScriptVM* vm, ScriptValue* result)
{
    *result = value_null();
    ClassDescriptor* cls = string_stream_class(vm);
    if (!stream || !cls) {
        // The caller has given the stream away even when nothing can be made of it.
        delete stream;
        return;
    }
    new_string_stream(vm, cls, stream, result);
}

void StreamFromBytes(ScriptVM* vm, ScriptValue* result, const void* bytes, size_t count)
{
    *result = value_null();
    // Tested before the copy is made, so no bytes are copied for a class that is not there.
    if (!string_stream_class(vm)) return;
    MemoryStream* stream = nullptr;
    with_native_memory(vm, [&] {
        const uint8_t* first = (const uint8_t*)bytes;
        // With null bytes the count is ignored and the stream is empty, which keeps the range from
        // running off a null pointer.
        stream = new MemoryStream(std::vector<uint8_t>(first, first + (bytes ? count : 0)));
    });
    WrapStream(stream, vm, result);
}

size_t StreamCopyBytes(ScriptVM* vm, const ScriptValue& value, void* buffer, size_t count)
{
    MemoryStream* stream = StringStream_StreamOf(vm, value);
    if (!stream) return 0;
    size_t n = count < stream->Length() ? count : stream->Length();
    // An empty stream may have a null data pointer, which memcpy must not get even for 0 bytes.
    if (n) std::memcpy(buffer, stream->Bytes().data(), n);
    return n;
}
