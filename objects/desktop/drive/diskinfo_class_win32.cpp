// The DiskInfo class: the identity of physical disk 0 to 3, its instance
// data the disk number. The identify table is shared by the process and
// filled on the first need of each disk.
#include <windows.h>

#include <cstring>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/drive/disk_identity.h"
#include "objects/desktop/drive/drive_classes.h"
#include "objects/desktop/drive/identify_sources_win32.h"
#include "objects/desktop/host_text.h"

namespace {

enum DiskInfoMember {
    I_MODEL_NUMBER, I_SERIAL_NUMBER, I_REVISION_NUMBER, I_DRIVE_TYPE, I_BUFFER_SIZE, I_CYLINDERS, I_HEADS,
    I_SECTORS,
    I_COUNT
};
const char* const kMemberNames[I_COUNT] = {
    "modelNumber", "serialNumber", "revisionNumber", "driveType", "bufferSize", "cylinders", "heads", "sectors",
};

DiskIdentity g_identify_table[kIdentifiedDisks];

// The disk argument: none means disk 0; anything but an integer from 0 to 3
// is refused.
bool disk_argument(const ScriptValue* args, int* disk)
{
    if (proc_arg_count(args) == 0) {
        *disk = 0;
        return true;
    }
    ScriptValue arg = args[1];
    if (arg.tag != TagInteger || arg.u.i < 0 || arg.u.i >= kIdentifiedDisks) return false;
    *disk = (int)arg.u.i;
    return true;
}

void DiskInfo_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    int disk = 0;
    if (!disk_argument(args, &disk)) return;
    if (!g_identify_table[disk].has_data) {
        int found = 0;
        with_native_memory(vm, [&] {
            Win32IdentifySources sources;
            found = identify_disks(sources, g_identify_table);
        });
        if (found == 0) return;
    }
    int* data = (int*)vm_calloc(vm, 1, sizeof(int));
    *data = disk;
    try {
        class_bind(vm, result, cls, data);
    } catch (...) {
        vm_free(data);
        throw;
    }
}

void DiskInfo_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    DiskInfo_construct(vm, cls, args, result);
}

void read_property(ScriptVM* vm, const DiskIdentity& disk, int member, ScriptValue* value)
{
    switch (member) {
    case I_MODEL_NUMBER: host_text_from_ansi(vm, value, disk.model); return;
    case I_SERIAL_NUMBER: host_text_from_ansi(vm, value, disk.serial); return;
    case I_REVISION_NUMBER: host_text_from_ansi(vm, value, disk.firmware); return;
    case I_DRIVE_TYPE: host_text_from_ansi(vm, value, disk.drive_type); return;
    case I_BUFFER_SIZE: *value = value_int(disk.buffer_size); return;
    case I_CYLINDERS: *value = value_int(disk.cylinders); return;
    case I_HEADS: *value = value_int(disk.heads); return;
    default: *value = value_int(disk.sectors); return;
    }
}

int DiskInfo_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set,
                      ScriptValue* value)
{
    int member = class_member_index(cls, atom, I_COUNT);
    if (!instance || member < 0) return 0;
    // Every property is read-only: a write is taken and changes nothing.
    if (!set) {
        const DiskIdentity& disk = g_identify_table[*(const int*)instance];
        with_native_memory(vm, [&] { read_property(vm, disk, member, value); });
    }
    return 1;
}

int DiskInfo_method(ScriptVM* vm, ClassDescriptor*, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    if (atom != vm->atom_to_string) return 0;
    value_static_ascii(vm, result, u"[object DiskInfo]");
    return 1;
}

}  // namespace

void DiskInfo_Register(ScriptVM* vm)
{
    memset(g_identify_table, 0, sizeof g_identify_table);
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, I_COUNT);
    cls->call = DiskInfo_call;
    cls->method = DiskInfo_method;
    cls->property = DiskInfo_property;
    cls->construct = DiskInfo_construct;
    cls->destroy = HostObject_FreeData;
    class_bind_global(vm, cls, "DiskInfo");
}
