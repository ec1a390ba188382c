// The Drive class: one logical drive, its instance data the root text
// ("C:\").
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/convert.h"
#include "objects/desktop/drive/drive_classes.h"
#include "objects/desktop/drive/drive_rules.h"
#include "objects/desktop/files/disk_space.h"
#include "objects/desktop/host_text.h"

namespace {

enum DriveMember {
    D_AVAILABLE_SPACE, D_DRIVE_LETTER, D_DRIVE_TYPE, D_FILE_SYSTEM, D_FREE_SPACE, D_IS_READY, D_PATH,
    D_ROOT_FOLDER, D_SERIAL_NUMBER, D_TOTAL_SIZE, D_VOLUME_NAME, D_DRIVES,
    D_COUNT
};
const char* const kMemberNames[D_COUNT] = {
    "availableSpace", "driveLetter", "driveType", "fileSystem", "freeSpace", "isReady", "path", "rootFolder",
    "serialNumber", "totalSize", "volumeName", "drives",
};

const size_t kRootSize = 4;  // "C:\" and its NUL

// A new Drive object for a root text.
void bind_drive(ScriptVM* vm, ClassDescriptor* cls, const std::string& root, ScriptValue* out)
{
    char* data = (char*)vm_calloc(vm, 1, kRootSize);
    memcpy(data, root.c_str(), kRootSize - 1);
    try {
        class_bind(vm, out, cls, data);
    } catch (...) {
        vm_free(data);
        throw;
    }
}

void Drive_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    ScriptValue text = proc_arg(args, 1);
    if (text.tag != TagString) return;
    std::string root;
    if (drive_root_of_text(host_text_to_ansi(vm, text), GetLogicalDrives(), &root)) bind_drive(vm, cls, root, result);
}

void Drive_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    Drive_construct(vm, cls, args, result);
}

void list_drives(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* out)
{
    std::vector<std::string> roots = drive_roots(GetLogicalDrives());
    TemporaryRoots temporary(vm);
    array_new(out, vm, 0);
    temporary.add(out);
    for (size_t i = 0; i < roots.size(); ++i) {
        ScriptValue drive;
        bind_drive(vm, cls, roots[i], &drive);
        array_add_element(vm, *out, drive, i);
    }
    out->u.a->length = roots.size();
}

// GetVolumeInformation's label, serial number and file system name.
struct VolumeInformation {
    char label[MAX_PATH + 1];
    DWORD serial;
    char file_system[128];
};

bool volume_information(const char* root, VolumeInformation* volume)
{
    DWORD longest_name = 0, flags = 0;
    return GetVolumeInformationA(root, volume->label, sizeof volume->label, &volume->serial, &longest_name, &flags,
                                 volume->file_system, sizeof volume->file_system) != 0;
}

void space_of(const char* root, int kind, ScriptValue* out)
{
    uint64_t bytes = 0;
    *out = GetDiskSpace(root, kind, &bytes) ? value_int((int64_t)bytes) : value_nan();
}

bool is_ready(const char* root)
{
    HANDLE handle = CreateFileA(root, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return true;
    }
    return GetLastError() != ERROR_NOT_READY;
}

void read_property(ScriptVM* vm, const char* root, int member, ScriptValue* value)
{
    VolumeInformation volume;
    switch (member) {
    case D_AVAILABLE_SPACE: space_of(root, DISK_SPACE_FREE_TO_CALLER, value); return;
    case D_FREE_SPACE: space_of(root, DISK_SPACE_TOTAL_FREE, value); return;
    case D_TOTAL_SIZE: space_of(root, DISK_SPACE_TOTAL, value); return;
    case D_DRIVE_LETTER: host_text_from_ansi(vm, value, std::string(1, root[0])); return;
    case D_PATH: case D_ROOT_FOLDER: host_text_from_ansi(vm, value, root); return;
    case D_DRIVE_TYPE: host_text_from_ansi(vm, value, drive_type_name(GetDriveTypeA(root))); return;
    case D_IS_READY: *value = value_bool(is_ready(root)); return;
    case D_FILE_SYSTEM:
        if (volume_information(root, &volume)) host_text_from_ansi(vm, value, volume.file_system);
        else *value = value_bool(false);
        return;
    case D_VOLUME_NAME:
        host_text_from_ansi(vm, value, volume_information(root, &volume) ? volume.label : "");
        return;
    default: {  // D_SERIAL_NUMBER
        char digits[16] = "";
        if (volume_information(root, &volume)) std::snprintf(digits, sizeof digits, "%u", (unsigned)volume.serial);
        host_text_from_ansi(vm, value, digits);
        return;
    }
    }
}

int Drive_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, D_COUNT);
    if (member < 0 || (!instance && member != D_DRIVES)) return 0;
    const char* root = (const char*)instance;
    with_native_memory(vm, [&] {
        if (!set) {
            if (member == D_DRIVES) list_drives(vm, cls, value);
            else read_property(vm, root, member, value);
        } else if (member == D_VOLUME_NAME) {
            SetVolumeLabelA(root, host_text_to_ansi(vm, *value).c_str());
        }  // the others are read-only: the write is taken and changes nothing
    });
    return 1;
}

int Drive_method(ScriptVM* vm, ClassDescriptor*, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    if (atom != vm->atom_to_string) return 0;
    value_static_ascii(vm, result, u"[Object Drive]");
    return 1;
}

}  // namespace

void Drive_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, D_COUNT);
    cls->call = Drive_call;
    cls->method = Drive_method;
    cls->property = Drive_property;
    cls->construct = Drive_construct;
    cls->destroy = HostObject_FreeData;
    class_bind_global(vm, cls, "Drive");
}
