#include "external_handles.h"

#include "engine/vm/class.h"
#include "engine/vm/object.h"

namespace {

// Marks the root nodes handed to the movie: the root list also holds the
// nodes of timers, handlers and other host objects, which a movie must
// never reach by guessing their addresses.
constexpr uint32_t kMovieHandleMark = 0x65766F6D;  // "move"

bool IsMovieHandle(ScriptVM* vm, const RootNode* record)
{
    return vm_root_is_valid(vm, record) && record->mark == kMovieHandleMark;
}

}  // namespace

int64_t MakeHandle(ScriptVM* vm, const ScriptValue& value)
{
    RootNode* record = vm_root_add(vm, value);
    record->mark = kMovieHandleMark;
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(record));
}

RootNode* FindHandle(ScriptVM* vm, int64_t number)
{
    // Numbers that cannot be an address here are never looked up as one.
    if (number <= 0 || static_cast<uint64_t>(number) > UINTPTR_MAX) return nullptr;
    RootNode* record = reinterpret_cast<RootNode*>(static_cast<uintptr_t>(number));
    return IsMovieHandle(vm, record) ? record : nullptr;
}

bool HostObjectOfHandle(ScriptVM* vm, const ScriptValue& value, ScriptValue* host)
{
    if (value.tag != TagInteger) return false;
    RootNode* record = FindHandle(vm, value.u.i);
    if (!record || record->value.tag != TagHostObject) return false;
    *host = record->value;
    return true;
}

void ReleaseHandle(ScriptVM* vm, RootNode* record)
{
    if (!IsMovieHandle(vm, record)) return;
    if (record->value.tag == TagHostObject) {
        HostObject* object = record->value.u.h;
        if (object->descriptor && object->descriptor->destroy) {
            void* instance = object->instance;
            object->instance = nullptr;  // cleared first: the delete proc may run scripts
            object->descriptor->destroy(object->descriptor, instance);
        }
        record->value = value_undefined();
    }
    vm_root_remove(vm, record);
}

void RestoreHandleArguments(ScriptVM* vm, ScriptValue* args, size_t first, size_t end)
{
    const uint32_t identifier = atom_intern(vm, "Identifier");
    for (size_t i = first; i < end; i++) {
        if (args[i].tag != TagObject) continue;
        ScriptValue id = value_undefined(), host;
        object_get_property(vm, args[i].u.o, identifier, &id);
        if (HostObjectOfHandle(vm, id, &host)) args[i] = host;
    }
}
