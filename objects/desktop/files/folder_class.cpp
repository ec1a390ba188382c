// The Folder and File class: instances hold a canonical path and whether
// it named a folder when the instance was made. The system calls are in
// folder_ops_win32.cpp, the path and listing rules in portable files.
#include "objects/desktop/files/folder_class.h"

#include <cmath>
#include <cstring>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/convert.h"
#include "objects/desktop/files/disk_space.h"
#include "objects/desktop/files/file_times.h"
#include "objects/desktop/files/folder_ops.h"
#include "objects/desktop/files/folder_paths.h"
#include "objects/desktop/host_text.h"

namespace {

// The order carries meaning: it must match member_names, and all entries before F_COPY are
// properties while those from F_COPY on are methods. Folder_property relies on that split. F_FILES
// is a property that Folder_method answers as well.
enum FolderMember {
    F_ATTRIBUTES, F_DATE_CREATED, F_DATE_LAST_ACCESSED, F_DATE_LAST_MODIFIED, F_DRIVE, F_IS_ROOT_FOLDER, F_NAME,
    F_PARENT_PATH, F_PATH, F_SHORT_NAME, F_SHORT_PATH, F_SIZE, F_SUB_FOLDERS, F_FILES, F_TYPE, F_COPY, F_REMOVE,
    F_MOVE, F_EXISTS,
    F_COUNT
};

// Indexed by FolderMember; a name inserted here without its enumerator would shift the members
// behind it.
const char* const member_names[F_COUNT] = {
    "attributes", "dateCreated", "dateLastAccessed", "dateLastModified", "drive", "isRootFolder", "name",
    "parentPath", "path", "shortName", "shortPath", "size", "subFolders", "files", "type", "copy", "remove",
    "move", "exists",
};

// Comes zeroed from vm_calloc with no constructor run, so it has to stay plain data; a std::string
// member would not work here.
struct FolderData {
    char path[kFolderPathCapacity];
    uint32_t is_folder;  // as it was when the instance was made
};

std::string path_of(const FolderData* data) { return data->path; }

// Callers keep paths shorter than the buffer.
void set_path(FolderData* data, const std::string& path)
{
    // The extra byte is the terminator, which path_of needs to find the end.
    memcpy(data->path, path.c_str(), path.size() + 1);
}

}  // namespace

// ---- creation ------------------------------------------------------------------

// A missing path is made as a folder (one level), whichever name the
// script used; a path too long for an instance is refused before anything
// is made.
static bool open_path(const std::string& given, std::string* path)
{
    // The length is tested first, so an oversized text never reaches the creation step below.
    if (given.size() >= kFolderPathCapacity || !FullCanonicalPath(given, path)) return false;
    if (PathAttributes(given) != kNoAttributes) return true;
    // Worked out a second time because the first pass found no stored name for the missing last
    // component and kept it as written. Now that the folder exists, the lookup can answer with the
    // name the file system gave it.
    return CreateFolderAt(given) && FullCanonicalPath(given, path);
}

// Leaves null as the result when the argument is not usable text or the path cannot be opened or
// made. The folder flag is taken from the canonical path once, here, and later calls go by it
// without asking the system again.
static void Folder_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    std::string given, path;
    bool opened = false;
    with_native_memory(vm, [&] { opened = host_text_argument(vm, args, 1, &given) && open_path(given, &path); });
    if (!opened) return;
    FolderData* data = (FolderData*)vm_calloc(vm, 1, sizeof(FolderData));
    set_path(data, path);
    uint32_t attributes = PathAttributes(path);
    // The test for a missing path must come first: kNoAttributes has all bits set, so the folder
    // bit alone would make a missing path look like a folder.
    data->is_folder = attributes != kNoAttributes && (attributes & kFolderAttribute);
    try {
        class_bind(vm, result, cls, data);
    } catch (...) {
        // The binding did not complete, so no instance owns the data and it has to be freed before
        // the exception goes on.
        vm_free(data);
        throw;
    }
}

// Calling the class as a function makes an instance just as construction does.
static void Folder_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    Folder_construct(vm, cls, args, result);
}

// ---- methods -------------------------------------------------------------------

static void list_property(ScriptVM* vm, const FolderData* data, bool want_folders, ScriptValue* result)
{
    std::vector<std::string> paths;
    // The list holds full paths of direct children only, either folders or files.
    with_native_memory(vm, [&] { paths = ListFolderEntries(SystemFolders(), path_of(data), want_folders); });
    host_text_array_from_ansi(vm, result, paths);
}

// A folder is never copied into itself or below itself: the copy would
// keep finding the folders it has just made.
static bool copy_folder(const std::string& source, const std::string& destination)
{
    std::string target;
    // The canonical target serves only this comparison; the copy itself uses the destination as
    // given. For source C:\a, the targets C:\a and C:\A\b are refused, while C:\ab is allowed.
    if (!FullCanonicalPath(destination, &target) || IsSameOrInside(source, target)) return false;
    return CopyFolderTree(SystemFolders(), source, destination);
}

// False when the argument is not text or the copy fails. A folder is copied as a tree into the
// destination, a file onto it.
static bool copy_to(ScriptVM* vm, const FolderData* data, ScriptValue* args)
{
    bool ok = false;
    with_native_memory(vm, [&] {
        std::string destination;
        if (!host_text_argument(vm, args, 1, &destination)) return;
        ok = data->is_folder ? copy_folder(path_of(data), destination) : CopyFileTo(path_of(data), destination);
    });
    return ok;
}

// The instance keeps its old path after a successful move, unlike after a rename through the name
// property.
static bool move_to(ScriptVM* vm, const FolderData* data, ScriptValue* args)
{
    bool ok = false;
    with_native_memory(vm, [&] {
        std::string destination;
        ok = host_text_argument(vm, args, 1, &destination) && MovePath(path_of(data), destination);
    });
    return ok;
}

static void files_by_patterns(ScriptVM* vm, const FolderData* data, const ScriptValue& patterns, ScriptValue* result)
{
    std::vector<std::string> paths;
    with_native_memory(vm, [&] {
        // A string may come without a text pointer, and constructing from null is not allowed, so
        // an empty literal stands in; this counts on its length being 0 then.
        std::u16string text(patterns.u.s->text ? patterns.u.s->text : u"", patterns.u.s->length);
        paths = ListFilesByPatterns(SystemFolders(), path_of(data), text);
    });
    host_text_array_from_ansi(vm, result, paths);
}

// Returns 1 when the member was handled and 0 when it was not. Script arguments are counted from
// 1.
static int Folder_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                         ScriptValue* args)
{
    FolderData* data = (FolderData*)instance;
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object Folder]");
        return 1;
    }
    int member = class_member_index(cls, atom, F_COUNT);
    // Answered before the instance test below, so it works on the class itself; it looks at the
    // path passed in, not at the instance's own.
    if (member == F_EXISTS) {
        std::string path;
        bool exists = false;
        with_native_memory(vm, [&] {
            exists = host_text_argument(vm, args, 1, &path) && PathAttributes(path) != kNoAttributes;
        });
        *result = value_bool(exists);
        return 1;
    }
    if (!data) return 0;
    switch (member) {
    case F_COPY: *result = value_bool(copy_to(vm, data, args)); return 1;
    case F_MOVE: *result = value_bool(move_to(vm, data, args)); return 1;
    // A folder goes only when it is empty; there is no recursive removal.
    case F_REMOVE:
        *result = value_bool(data->is_folder ? RemoveEmptyFolder(path_of(data)) : DeleteFileAt(path_of(data)));
        return 1;
    case F_FILES: {
        // On a file instance the member counts as unhandled. A string argument filters by
        // patterns; without one the result is the same list the property gives.
        if (!data->is_folder) return 0;
        ScriptValue patterns = proc_arg(args, 1);
        if (patterns.tag == TagString) files_by_patterns(vm, data, patterns, result);
        else list_property(vm, data, false, result);
        return 1;
    }
    default: return 0;
    }
}

// ---- properties ----------------------------------------------------------------

static FileTimeKind time_kind(int member)
{
    // Anything but the first two kinds falls through to the modified time, so callers must pass
    // date members only.
    return member == F_DATE_CREATED ? FILE_TIME_CREATED
           : member == F_DATE_LAST_ACCESSED ? FILE_TIME_ACCESSED : FILE_TIME_MODIFIED;
}

// When the time cannot be read, for instance because the file is held open elsewhere, the creation
// date gives NaN and the other two give false. Scripts can see this difference.
static void read_time(const FolderData* data, int member, ScriptValue* value)
{
    uint64_t ticks;
    if (ReadPathTime(path_of(data), data->is_folder, time_kind(member), &ticks))
        *value = value_int(FileTimeToMilliseconds(ticks));
    else *value = member == F_DATE_CREATED ? value_nan() : value_bool(false);
}

static bool is_date(ScriptVM* vm, const ScriptValue& value)
{
    // The tag comes first because u.h holds a host object only under that tag. The instance must
    // be present, as time_ticks_of reads a double through it.
    return value.tag == TagHostObject && value.u.h->instance && value.u.h->descriptor == class_registered(vm, "Date");
}

// An integer, a number (truncated) or a Date's time value; false for
// anything else and for dates the file system cannot hold.
static bool time_ticks_of(ScriptVM* vm, const ScriptValue& value, uint64_t* ticks)
{
    int64_t ms;
    if (value.tag == TagInteger) ms = value.u.i;
    else if (value.tag == TagDouble) ms = double_to_int64(value.u.d);
    else if (is_date(vm, value)) {
        double time = *(const double*)value.u.h->instance;  // a Date instance is its time value
        // NaN has no integer value, so an invalid date is turned away before the conversion.
        if (std::isnan(time)) return false;
        ms = double_to_int64(time);
    } else return false;
    // For ms = 0 this gives (0 + 11644473600000) * 10000 = 116444736000000000 ticks, the start of
    // 1970.
    return MillisecondsToFileTime(ms, ticks);
}

static void write_time(ScriptVM* vm, const FolderData* data, int member, const ScriptValue& value)
{
    uint64_t ticks;
    // A value that is no usable time is dropped silently, and a failed write is not reported
    // either.
    if (time_ticks_of(vm, value, &ticks)) WritePathTime(path_of(data), data->is_folder, time_kind(member), ticks);
}

// For a drive root this is the used space of the volume, without walking its folders, and NaN when
// the system cannot tell. A folder gives the sum over its tree, and a file whose size cannot be
// read gives 0.
static void read_size(const FolderData* data, ScriptValue* value)
{
    std::string path = path_of(data);
    uint64_t bytes = 0;
    if (IsDriveRoot(path)) {
        *value = GetDiskSpace(path.c_str(), DISK_SPACE_USED, &bytes) ? value_int((int64_t)bytes) : value_nan();
        return;
    }
    if (data->is_folder) bytes = GetFolderSize(SystemFolders(), path);
    else if (!ReadFileSize(path, &bytes)) bytes = 0;
    *value = value_int((int64_t)bytes);
}

// Renames in place; the instance follows on success. A name with a
// separator would move the entry elsewhere, so it is refused.
static void rename_to(ScriptVM* vm, FolderData* data, const ScriptValue& value)
{
    if (value.tag != TagString) return;
    std::string name = host_text_to_ansi(vm, value);
    // Checked after the conversion to ANSI, so the test sees the very bytes that go into the path.
    if (!IsPlainEntryName(name)) return;
    std::string target = RenamedPath(path_of(data), name);
    // The length test guards set_path, which does not check for itself, and it has to run before
    // the move: otherwise the entry could be renamed to a path the instance cannot hold.
    if (target.size() < kFolderPathCapacity && MovePath(path_of(data), target)) set_path(data, target);
}

static void write_property(ScriptVM* vm, FolderData* data, int member, const ScriptValue& value)
{
    switch (member) {
    case F_ATTRIBUTES:
        // Other value types leave the attributes as they are.
        if (value.tag == TagInteger) SetPathAttributes(path_of(data), (uint32_t)value.u.i);
        else if (value.tag == TagDouble) SetPathAttributes(path_of(data), (uint32_t)double_to_int64(value.u.d));
        return;
    case F_DATE_CREATED: case F_DATE_LAST_ACCESSED: case F_DATE_LAST_MODIFIED:
        write_time(vm, data, member, value);
        return;
    case F_NAME: rename_to(vm, data, value); return;
    default: return;  // read-only: accepted, nothing changes
    }
}

// A missing path does not stop the members computed from the text, such as name, drive and parent
// path; only those that ask the system are affected.
static void read_property(ScriptVM* vm, FolderData* data, int member, ScriptValue* value)
{
    std::string path = path_of(data);
    *value = value_undefined();
    switch (member) {
    case F_ATTRIBUTES: *value = value_int(PathAttributes(path)); return;
    case F_DATE_CREATED: case F_DATE_LAST_ACCESSED: case F_DATE_LAST_MODIFIED: read_time(data, member, value); return;
    case F_DRIVE: host_text_from_ansi(vm, value, PathDrive(path)); return;
    case F_IS_ROOT_FOLDER: *value = value_bool(IsDriveRoot(path)); return;
    case F_NAME: host_text_from_ansi(vm, value, PathFileName(path)); return;
    case F_PARENT_PATH: host_text_from_ansi(vm, value, PathParent(path)); return;
    case F_PATH: host_text_from_ansi(vm, value, path); return;
    case F_SHORT_NAME: case F_SHORT_PATH: {
        std::string short_path;
        // When the system gives no short path, both members read as empty text, since the file
        // name of an empty path is empty too.
        if (!ShortPathOf(path, &short_path)) short_path.clear();
        host_text_from_ansi(vm, value, member == F_SHORT_NAME ? PathFileName(short_path) : short_path);
        return;
    }
    case F_SIZE: read_size(data, value); return;
    case F_SUB_FOLDERS: list_property(vm, data, true, value); return;
    case F_FILES: list_property(vm, data, false, value); return;
    // 1 for a folder, 0 for a file.
    case F_TYPE: *value = value_int(data->is_folder); return;
    default: return;
    }
}

// Members that a file instance reports as unhandled, for reading and writing alike.
static bool folders_only(int member)
{
    return member == F_IS_ROOT_FOLDER || member == F_SUB_FOLDERS || member == F_FILES;
}

static int Folder_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set,
                           ScriptValue* value)
{
    FolderData* data = (FolderData*)instance;
    int member = class_member_index(cls, atom, F_COUNT);
    // A negative index is a name the class does not know, and F_COPY and above are methods; both
    // are left unhandled here.
    if (!data || member < 0 || member >= F_COPY) return 0;
    if (folders_only(member) && !data->is_folder) return 0;
    with_native_memory(vm, [&] {
        // The one value is the input when setting and the output when getting.
        if (set) write_property(vm, data, member, *value);
        else read_property(vm, data, member, value);
    });
    return 1;
}

void Folder_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = Folder_call;
    cls->method = Folder_method;
    cls->property = Folder_property;
    cls->construct = Folder_construct;
    cls->destroy = HostObject_FreeData;
    // Ties each name to its position in member_names, which class_member_index later returns for
    // comparison with FolderMember.
    class_intern_members(vm, cls, member_names, F_COUNT);
    class_bind_global(vm, cls, "Folder");
    // The same descriptor under a second name, so the path and not the name used decides how an
    // instance behaves.
    class_bind_global(vm, cls, "File");
}
