/*
 * Gives scripts an object whose methods move named globals to and from INI files. DataFile_method
 * picks the operation, which turns its arguments into ANSI text and opens a Win32DataFileProfile;
 * datafile_save_global and datafile_load_sections then handle the contents. The encrypted forms do
 * the same work on a temporary file, encrypting it after a save or decrypting into it before a
 * load. No instance data is used, so calls do not depend on one another.
 */
#include "objects/desktop/datafile/datafile_class.h"

#include <windows.h>

#include <string>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/datafile/datafile_profile_win32.h"
#include "objects/desktop/encryption/encrypted_file.h"
#include "objects/desktop/host_text.h"
#include "player/project_password.h"
#include "player/work_folder.h"

namespace {

// The order must match kMemberNames, as the member index found there is used in the switch of
// DataFile_method.
enum DataFileMember { MEMBER_LOAD, MEMBER_LOAD_AND_DEC, MEMBER_SAVE, MEMBER_SAVE_AND_ENC, MEMBER_REMOVE, MEMBER_COUNT };
const char* const kMemberNames[MEMBER_COUNT] = {"load", "loadAndDec", "save", "saveAndEnc", "remove"};

const char kTempPattern[] = "%s%04X%d.tmp";

// A temporary file of the encrypted forms, deleted however the work ends.
class TemporaryFile {
public:
    ~TemporaryFile()
    {
        // An empty path means that no name was made, so there is nothing to delete.
        if (!path.empty()) DeleteFileA(path.c_str());
    }
    bool make() { return MakeUniqueTempName(path, kTempPattern); }
    std::string path;
};

bool file_exists(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    // A folder with that name counts as no file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file argument as ANSI text; false when it is missing or not a string.
bool file_argument(ScriptVM* vm, const ScriptValue* args, std::string* file)
{
    ScriptValue arg = proc_arg(args, 1);
    if (arg.tag != TagString) return false;
    *file = host_text_to_ansi(vm, arg);
    return true;
}

// The file and the non-empty variable names of save and saveAndEnc; false
// unless there are at least two arguments, all strings.
bool save_arguments(ScriptVM* vm, const ScriptValue* args, std::string* file, std::vector<std::string>* names)
{
    // Arguments start at index 1, the file, so two is the least that also names a variable. All
    // tags are checked before any conversion, and one wrong argument therefore saves nothing.
    int64_t count = proc_arg_count(args);
    if (count < 2) return false;
    for (int64_t i = 1; i <= count; ++i)
        if (args[i].tag != TagString) return false;
    *file = host_text_to_ansi(vm, args[1]);
    for (int64_t i = 2; i <= count; ++i) {
        std::string name = host_text_to_ansi(vm, args[i]);
        // An empty name still counts as an argument: a file and one empty name are accepted, but
        // no global is saved.
        if (!name.empty()) names->push_back(std::move(name));
    }
    return true;
}

void save_into(ScriptVM* vm, const std::string& path, const std::vector<std::string>& names)
{
    Win32DataFileProfile profile(path);
    for (const std::string& name : names) datafile_save_global(vm, profile, name);
    // Pushes the cached writes to disk, which matters to save_and_encrypt, where the file is read
    // again straight afterwards.
    profile.flush();
}

void load_from(ScriptVM* vm, const std::string& path)
{
    Win32DataFileProfile profile(path);
    datafile_load_sections(vm, profile);
}

void save(ScriptVM* vm, const ScriptValue* args)
{
    std::string file;
    std::vector<std::string> names;
    if (save_arguments(vm, args, &file, &names)) save_into(vm, datafile_profile_path(file), names);
}

void save_and_encrypt(ScriptVM* vm, const ScriptValue* args)
{
    std::string file;
    std::vector<std::string> names;
    TemporaryFile temp;
    if (!save_arguments(vm, args, &file, &names) || !temp.make()) return;
    // The globals have to be written and flushed before the encryption reads the file. The
    // temporary copy is deleted when temp goes out of scope.
    save_into(vm, temp.path, names);
    EncryptFileWithProjectPassword(temp.path, file);
}

bool load(ScriptVM* vm, const ScriptValue* args)
{
    std::string file;
    if (!file_argument(vm, args, &file)) return false;
    std::string path = datafile_profile_path(file);
    // The test uses the same resolved path as the profile, so both look at one file. True then
    // means that the file was there, not that a global was set from it.
    if (!file_exists(path)) return false;
    load_from(vm, path);
    return true;
}

bool load_and_decrypt(ScriptVM* vm, const ScriptValue* args)
{
    std::string file;
    TemporaryFile temp;
    // The name is used as given, because ordinary file calls already look for a bare name in the
    // current folder.
    if (!file_argument(vm, args, &file) || !file_exists(file) || !temp.make()) return false;
    // Without a project password nothing is deciphered and nothing loaded.
    if (ProjectPassword().empty()) return true;
    if (!DecryptFileWithProjectPassword(file, temp.path)) return false;
    load_from(vm, temp.path);
    return true;
}

int DataFile_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result,
                    ScriptValue* args)
{
    // toString is not among the interned member names, so it is answered before the lookup.
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object DataFile]");
        return 1;
    }
    int member = class_member_index(cls, atom, MEMBER_COUNT);
    if (member < 0) return 0;
    *result = value_undefined();
    // The result is already undefined at this point, and only the two load forms replace it, with
    // a boolean.
    with_native_memory(vm, [&] {
        switch (member) {
        case MEMBER_LOAD: *result = value_bool(load(vm, args)); break;
        case MEMBER_LOAD_AND_DEC: *result = value_bool(load_and_decrypt(vm, args)); break;
        case MEMBER_SAVE: save(vm, args); break;
        case MEMBER_SAVE_AND_ENC: save_and_encrypt(vm, args); break;
        // Unknown members have returned above, so this case is remove; a new member needs a case
        // of its own. The script is not told whether the deletion worked.
        default: {
            std::string file;
            if (file_argument(vm, args, &file)) DeleteFileA(file.c_str());
            break;
        }
        }
    });
    return 1;
}

}  // namespace

void DataFile_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, MEMBER_COUNT);
    cls->call = HostObject_CallEmpty;
    cls->method = DataFile_method;
    cls->property = vm_default_property;
    cls->construct = HostObject_NewEmpty;
    class_bind_global(vm, cls, "DataFile");
}
