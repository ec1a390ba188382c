// The FileStream class: the stream members over a buffered file of the C
// runtime, which stays open until close or until the object is collected.
#include "objects/desktop/streams/file_stream.h"

#include <cstdio>
#include <string>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/streams/stream_files.h"
#include "objects/desktop/streams/stream_members.h"
#include "player/work_folder.h"

namespace {

enum FileStreamMember { FS_POS = STREAM_SHARED_COUNT, FS_EOF, FS_LENGTH, FS_COUNT };

const char* const member_names[FS_COUNT] = {STREAM_SHARED_MEMBER_NAMES, "pos", "eof", "length"};

enum LastUse { kUsedForNothing, kUsedForReading, kUsedForWriting };

// Instance data: the file (null once closed) and what it was last used for.
struct FileStreamData {
    std::FILE* file;
    LastUse last;
};

// The runtime wants a seek between reading and writing the same file; the
// script sees one position, so the switch puts one in.
void use_for(FileStreamData* data, LastUse use)
{
    if (data->last != kUsedForNothing && data->last != use) std::fseek(data->file, 0, SEEK_CUR);
    data->last = use;
}

// Writes buffered data out before the file itself is asked about. Input is
// left alone: flushing a stream that was last read drops its buffer on some
// runtimes.
bool flush_writes(FileStreamData* data)
{
    if (data->last != kUsedForWriting) return true;
    data->last = kUsedForNothing;  // after a flush either use may follow
    return std::fflush(data->file) == 0;
}

class FilePort : public StreamPort {
public:
    explicit FilePort(FileStreamData* data) : data_(data) {}
    size_t ReadBytes(void* out, size_t n) override
    {
        if (!data_->file) return 0;
        use_for(data_, kUsedForReading);
        return std::fread(out, 1, n, data_->file);
    }
    bool WriteBytes(const void* bytes, size_t n) override
    {
        if (!data_->file) return false;
        use_for(data_, kUsedForWriting);
        return n == 0 || std::fwrite(bytes, 1, n, data_->file) == n;
    }
    bool WritesStringStreams() const override { return true; }

private:
    FileStreamData* data_;
};

// The bytes through the next LF (or to the end), without a closing CR LF or LF.
void read_line(ScriptVM* vm, FileStreamData* data, ScriptValue* result)
{
    use_for(data, kUsedForReading);
    std::string line;
    for (int c; (c = std::fgetc(data->file)) != EOF;) {
        line.push_back((char)c);
        if (c == '\n') break;
    }
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    string_from_ansi(vm, result, line.data(), line.size());
}

bool put(FileStreamData* data, const ScriptValue& value)
{
    if (value.tag != TagInteger) return false;
    use_for(data, kUsedForWriting);
    return std::fputc((int)(value.u.i & 0xFF), data->file) != EOF;
}

bool unget(FileStreamData* data, const ScriptValue& value)
{
    int byte = value.tag == TagInteger ? (int)(value.u.i & 0xFF) : stream_first_unit(value);
    if (byte < 0) return false;
    use_for(data, kUsedForReading);
    return std::ungetc(byte & 0xFF, data->file) != EOF;
}

int64_t length_of(FileStreamData* data)
{
    flush_writes(data);
    return file_length(data->file);
}

// Truncates to the new length when it is shorter; the position goes to the
// start. The runtime's buffer is emptied first, so no byte read before the
// cut can come back after it.
void set_length(FileStreamData* data, const ScriptValue& value)
{
    if (value.tag != TagInteger && value.tag != TagDouble) return;
    int64_t length = stream_position_value(value);
    if (length < 0 || length >= length_of(data)) return;
    std::fflush(data->file);
    file_seek(data->file, 0);
    data->last = kUsedForNothing;
    file_truncate(data->file, length);
}

int FileStream_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                      ScriptValue* args)
{
    FileStreamData* data = (FileStreamData*)instance;
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object FileStream]");
        return 1;
    }
    int member = class_member_index(cls, atom, FS_COUNT);
    if (!data || !data->file || member < 0 || member >= FS_POS) return 0;
    *result = value_undefined();
    with_native_memory(vm, [&] {
        FilePort port(data);
        if (stream_shared_member(vm, port, member, args, result)) return;
        switch (member) {
        case STREAM_READ_LINE: read_line(vm, data, result); break;
        case STREAM_PUT: *result = value_bool(put(data, proc_arg(args, 1))); break;
        case STREAM_UNGET: *result = value_bool(unget(data, proc_arg(args, 1))); break;
        case STREAM_FLUSH: *result = value_bool(flush_writes(data)); break;
        case STREAM_CLOSE:
            std::fclose(data->file);
            data->file = nullptr;
            break;
        default: break;
        }
    });
    return 1;
}

int FileStream_property(ScriptVM*, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    FileStreamData* data = (FileStreamData*)instance;
    int member = class_member_index(cls, atom, FS_COUNT);
    if (!data || !data->file || member < FS_POS) return 0;
    if (set) {
        if (member == FS_POS) {
            int64_t position = stream_position_value(*value);
            if (position >= 0) {
                file_seek(data->file, position);
                data->last = kUsedForNothing;
            }
        } else if (member == FS_LENGTH) {
            set_length(data, *value);
        }
        return 1;  // eof takes no value
    }
    switch (member) {
    case FS_POS: *value = value_int(file_tell(data->file)); break;
    case FS_EOF: *value = value_bool(std::feof(data->file) != 0); break;
    default: *value = value_int(length_of(data)); break;
    }
    return 1;
}

// The file the arguments name: none, a new temporary file; a name, that
// existing file for reading and writing; a name and a mode text, the file
// opened in binary with that mode.
std::FILE* open_file(ScriptVM* vm, ScriptValue* args)
{
    if (proc_arg_count(args) == 0) return OpenTempFile();
    std::string name;
    if (!stream_file_name(vm, args[1], &name)) return nullptr;
    std::string mode = "r+b";
    ScriptValue requested = proc_arg(args, 2);
    if (requested.tag == TagString && !stream_open_mode(host_text_to_ansi(vm, requested), &mode)) return nullptr;
    return std::fopen(name.c_str(), mode.c_str());
}

void FileStream_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    std::FILE* file = nullptr;
    with_native_memory(vm, [&] { file = open_file(vm, args); });
    if (!file) return;
    FileStreamData* data = nullptr;
    try {
        data = (FileStreamData*)vm_calloc(vm, 1, sizeof(FileStreamData));
        data->file = file;
        class_bind(vm, result, cls, data);
    } catch (...) {
        std::fclose(file);
        vm_free(data);
        throw;
    }
}

void FileStream_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    FileStream_construct(vm, cls, args, result);
}

void FileStream_destroy(ClassDescriptor*, void* instance)
{
    FileStreamData* data = (FileStreamData*)instance;
    if (!data) return;
    if (data->file) std::fclose(data->file);
    vm_free(data);
}

}  // namespace

void FileStream_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = FileStream_call;
    cls->method = FileStream_method;
    cls->property = FileStream_property;
    cls->construct = FileStream_construct;
    cls->destroy = FileStream_destroy;
    class_intern_members(vm, cls, member_names, FS_COUNT);
    class_bind_global(vm, cls, "Stream");
    class_bind_global(vm, cls, "FileStream");
}
