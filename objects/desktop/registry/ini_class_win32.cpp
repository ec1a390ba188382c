// The Ini class: an INI file read and written through the Windows profile
// functions. The file name goes to them unchanged, so a name without a
// folder means a file in the Windows folder.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/registry/registry_classes.h"
#include "objects/desktop/registry/string_blocks.h"
#include "objects/desktop/registry/value_data.h"

namespace {

// The order must match kMemberNames, because class_member_index answers a position in that list.
// The switch in Ini_method handles MEMBER_DELETE_KEY in its default branch, so a new member needs
// its own case there.
enum IniMember {
    MEMBER_GET_INT, MEMBER_GET_STRING, MEMBER_GET_SECTION, MEMBER_GET_SECTION_NAMES, MEMBER_WRITE_SECTION,
    MEMBER_WRITE_STRING, MEMBER_DELETE_SECTION, MEMBER_DELETE_KEY, MEMBER_COUNT
};
const char* const kMemberNames[MEMBER_COUNT] = {
    "getInt", "getString", "getSection", "getSectionNames", "writeSection", "writeString", "deleteSection",
    "deleteKey",
};

// getString answers this text for a missing key or section, so a script cannot tell that from a
// key that holds the same words.
const char kKeyNotFound[] = "key not found";
const DWORD kBufferStep = 1024;

struct IniData {
    std::string file;  // ANSI
};

// The first `count` arguments as ANSI texts; false when one is missing or
// not a string.
bool string_args(ScriptVM* vm, ScriptValue* args, int count, std::string* texts)
{
    // Script arguments count from 1 and texts from 0. On failure the texts before the bad argument
    // are already filled, so callers use them only after a true result.
    for (int i = 0; i < count; ++i) {
        ScriptValue arg = proc_arg(args, i + 1);
        if (arg.tag != TagString) return false;
        texts[i] = host_text_to_ansi(vm, arg);
    }
    return true;
}

// Calls read(buffer, size) with a buffer grown by 1024 bytes while the
// answer fills it to within `slack` bytes (the call then cut the text short);
// answers the bytes the last call gave.
template <class Read>
std::vector<char> read_growing(ScriptVM* vm, DWORD slack, DWORD* length, Read&& read)
{
    std::vector<char> buffer;
    // Each round asks for the whole text again with a larger buffer, 1024, 2048, 3072 and so on,
    // so nothing has to be joined together.
    for (DWORD size = kBufferStep;; size += kBufferStep) {
        with_native_memory(vm, [&] { buffer.resize(size); });
        *length = read(buffer.data(), size);
        // With a slack of 1 and 1024 bytes, an answer of 1022 is complete, while 1023 may have
        // been cut and leads to a second call with 2048. A text of exactly 1023 bytes costs that
        // extra call too, but comes back whole.
        if (*length < size - slack) return buffer;
    }
}

// The block is a run of strings that each end in a NUL. The length is the profile call's answer,
// which leaves out the final NUL that closes the list.
void strings_of_block(ScriptVM* vm, const char* block, DWORD length, ScriptValue* result)
{
    std::vector<std::string> strings;
    with_native_memory(vm, [&] { strings = string_block_split(block, length); });
    value_data_string_array(vm, strings, result);
}

void get_string(ScriptVM* vm, const IniData& self, const std::string* texts, ScriptValue* result)
{
    DWORD length = 0;
    // The slack is 1 because this function answers size - 1 when it cuts a single string, keeping
    // room for one NUL.
    std::vector<char> text = read_growing(vm, 1, &length, [&](char* buffer, DWORD size) {
        return GetPrivateProfileStringA(texts[0].c_str(), texts[1].c_str(), kKeyNotFound, buffer, size,
                                        self.file.c_str());
    });
    string_from_ansi(vm, result, text.data(), length);
}

void get_section(ScriptVM* vm, const IniData& self, const std::string& section, ScriptValue* result)
{
    DWORD length = 0;
    // The slack is 2 here and for the section names: a list ends in two NULs, and a list that was
    // cut is reported as size - 2.
    std::vector<char> block = read_growing(vm, 2, &length, [&](char* buffer, DWORD size) {
        return GetPrivateProfileSectionA(section.c_str(), buffer, size, self.file.c_str());
    });
    strings_of_block(vm, block.data(), length, result);
}

void get_section_names(ScriptVM* vm, const IniData& self, ScriptValue* result)
{
    DWORD length = 0;
    std::vector<char> block = read_growing(vm, 2, &length, [&](char* buffer, DWORD size) {
        return GetPrivateProfileSectionNamesA(buffer, size, self.file.c_str());
    });
    strings_of_block(vm, block.data(), length, result);
}

void write_section(ScriptVM* vm, const IniData& self, ScriptValue* args)
{
    std::string section;
    ScriptValue lines = proc_arg(args, 2);
    // A section name that is not a string, or lines that are not an array, leave the file
    // untouched, and the script is not told.
    if (!string_args(vm, args, 1, &section) || lines.tag != TagArray) return;
    std::string block;
    value_data_pack_array(vm, lines, &block);
    // The profile function finds the end of the lines by an empty string, not by a length, so the
    // block must be closed for it before the call.
    with_native_memory(vm, [&] { string_block_close_for_profile(&block); });
    // This replaces the whole section: keys that are not in the array are gone afterwards.
    WritePrivateProfileSectionA(section.c_str(), block.data(), self.file.c_str());
}

// Answers 1 when the member was handled and 0 when the name is not one of this class. Arguments
// are checked per member, and a call with the wrong ones is still handled but does nothing and
// yields undefined. The writing members yield undefined in every case, so a failed write does not
// show in the result.
int Ini_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
               ScriptValue* args)
{
    // Comes before the instance check, so toString also works on a value that has no IniData
    // behind it.
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object INI]");
        return 1;
    }
    int member = class_member_index(cls, atom, MEMBER_COUNT);
    if (member < 0) return 0;
    *result = value_undefined();
    const IniData* self = (const IniData*)instance;
    // A known member without an instance counts as handled and answers undefined.
    if (!self) return 1;
    const char* file = self->file.c_str();
    std::string texts[3];
    switch (member) {
    case MEMBER_GET_INT:
        // A missing key gives the default 0. The function returns an unsigned number, and the cast
        // makes it signed again, so 0xFFFFFFFF becomes -1.
        if (string_args(vm, args, 2, texts))
            *result = value_int((int32_t)GetPrivateProfileIntA(texts[0].c_str(), texts[1].c_str(), 0, file));
        break;
    case MEMBER_GET_STRING:
        if (string_args(vm, args, 2, texts)) get_string(vm, *self, texts, result);
        break;
    case MEMBER_GET_SECTION:
        if (string_args(vm, args, 1, texts)) get_section(vm, *self, texts[0], result);
        break;
    case MEMBER_GET_SECTION_NAMES:
        get_section_names(vm, *self, result);
        break;
    case MEMBER_WRITE_SECTION:
        write_section(vm, *self, args);
        break;
    case MEMBER_WRITE_STRING:
        // An empty third string stores an empty value and keeps the key; only a null pointer, as
        // in deleteKey below, removes it.
        if (string_args(vm, args, 3, texts))
            WritePrivateProfileStringA(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), file);
        break;
    // Needs exactly one argument, while the other members ignore extra ones; a call with two
    // leaves the section in place.
    case MEMBER_DELETE_SECTION:
        // With no text the call removes the section.
        if (proc_arg_count(args) == 1 && string_args(vm, args, 1, texts))
            WritePrivateProfileSectionA(texts[0].c_str(), nullptr, file);
        break;
    default:  // MEMBER_DELETE_KEY
        // The null value makes the profile function remove the key, leaving the rest of the
        // section.
        if (string_args(vm, args, 2, texts)) WritePrivateProfileStringA(texts[0].c_str(), texts[1].c_str(), nullptr, file);
        break;
    }
    return 1;
}

void Ini_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    ScriptValue file = proc_arg(args, 1);
    // Without a file name as a string the result stays null, so no object is made.
    if (file.tag != TagString) return;
    std::unique_ptr<IniData> self;
    std::string name = host_text_to_ansi(vm, file);
    with_native_memory(vm, [&] { self.reset(new IniData{std::move(name)}); });
    // The unique_ptr owns the data while class_bind can still throw. After it succeeds Ini_delete
    // frees the data, so the pointer must be released or it would be deleted twice.
    class_bind(vm, result, cls, self.get());
    self.release();
}

void Ini_delete(ClassDescriptor*, void* instance) { delete (IniData*)instance; }

}  // namespace

void Ini_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, MEMBER_COUNT);
    cls->method = Ini_method;
    cls->property = vm_default_property;
    cls->construct = Ini_construct;
    cls->destroy = Ini_delete;
    class_bind_global(vm, cls, "Ini");
}
