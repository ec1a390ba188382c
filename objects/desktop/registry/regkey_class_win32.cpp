// The RegKey class: an open registry key. The class object opens, creates
// and deletes keys under the root names; an instance also reaches paths
// relative to its own key and reads, writes and enumerates its values.
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/registry/registry_classes.h"
#include "objects/desktop/registry/registry_paths.h"
#include "objects/desktop/registry/registry_time.h"
#include "objects/desktop/registry/regvalue_class.h"
#include "objects/desktop/registry/string_blocks.h"

namespace {

// The order is relied on twice: each entry indexes the name at the same position in kMemberNames,
// and RegKey_property treats MEMBER_CLASS_NAME through MEMBER_LAST_WRITE_TIME as the range of
// properties. A new property belongs inside that range, a new method after it.
enum RegKeyMember {
    MEMBER_CLASS_NAME, MEMBER_NEW_CREATED, MEMBER_LAST_WRITE_TIME, MEMBER_CREATE, MEMBER_DELETE_KEY,
    MEMBER_DELETE_VALUE, MEMBER_GET_SUBKEY_NAMES, MEMBER_GET_VALUES, MEMBER_GET_VALUE, MEMBER_OPEN, MEMBER_WRITE,
    MEMBER_CLONE, MEMBER_COUNT
};
const char* const kMemberNames[MEMBER_COUNT] = {
    "className", "newCreated", "lastWriteTime", "create", "deleteKey", "deleteValue",
    "getSubkeyNames", "getValues", "getValue", "open", "write", "clone",
};

// Class string given to a created key when argument 2 of create is not a string. It is what
// className reads back and has no effect on the type of any value in the key.
const char kDefaultKeyClass[] = "REG_SZ";
// Key names are at most 255 characters (260 with the older limits).
const DWORD kSubkeyNameBuffer = 261;

// Native part of an instance. It has no destructor of its own, so deleting it leaves the handle
// open; RegKey_delete closes the handle first.
struct RegKeyData {
    HKEY key;
    // True only when RegCreateKeyExA reported a new key; opened and cloned keys carry false.
    bool new_created;
};

// Closes a key that is not yet owned by a script object.
struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
// HKEY is itself a pointer type, so the pointer is stripped to give unique_ptr its element type.
typedef std::unique_ptr<std::remove_pointer<HKEY>::type, KeyCloser> KeyHolder;

// A new RegKey object that owns the key.
void wrap_key(ScriptVM* vm, ClassDescriptor* cls, HKEY key, bool new_created, ScriptValue* out)
{
    // The key is guarded before anything is allocated. Both guards stay armed until class_bind
    // returns, so an exception on the way closes the key and frees the record; after that the
    // script object owns both and RegKey_delete ends them.
    KeyHolder holder(key);
    std::unique_ptr<RegKeyData> self;
    with_native_memory(vm, [&] { self.reset(new RegKeyData{key, new_created}); });
    class_bind(vm, out, cls, self.get());
    self.release();
    holder.release();
}

// Where a path argument leads: a root key, or a key relative to the
// instance's own. False for a non-string, or a relative path with no key.
struct KeyTarget {
    // Borrowed: either a predefined root or the instance's own handle, so callers must not close
    // it.
    HKEY parent;
    std::string subkey;
};
bool resolve_path(ScriptVM* vm, const RegKeyData* self, const ScriptValue& path, KeyTarget* target)
{
    if (path.tag != TagString) return false;
    RegistryPath split = registry_split_path(host_text_to_ansi(vm, path));
    // "HKLM\Software" gives the local machine root and "Software"; "HKLM" alone gives the root and
    // an empty subkey. "Software\A" is relative, and so is "HKEY_LOCAL_MACHINE\Software", because
    // only the short root names are recognised.
    if (split.rooted) {
        target->parent = (HKEY)(ULONG_PTR)split.root;
    } else {
        // Nothing is put in the message buffer here, so a relative path on the class object yields
        // the caller's null or false without an error text.
        if (!self) return false;
        target->parent = self->key;
    }
    target->subkey = std::move(split.subkey);
    return true;
}

// Leaves the number untouched when the argument is not numeric. Callers preset their default and
// ignore the return value.
bool optional_number(ScriptVM* vm, const ScriptValue& value, int64_t* number)
{
    if (!value_is_numeric(value)) return false;
    *number = value_to_int64(vm, value);
    return true;
}

// ---- methods ------------------------------------------------------------------

void open_key(ScriptVM* vm, ClassDescriptor* cls, const RegKeyData* self, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    KeyTarget target;
    if (!resolve_path(vm, self, proc_arg(args, 1), &target)) return;
    // Argument 2 is a raw access mask, unlike in create, where argument 3 is an index into a list
    // of masks.
    int64_t access = kRegistryAllAccess;
    optional_number(vm, proc_arg(args, 2), &access);
    HKEY key;
    LONG code = RegOpenKeyExA(target.parent, target.subkey.c_str(), 0, (REGSAM)access, &key);
    // The result is still the null set at the top, so scripts see null and find the system's text
    // in the message buffer.
    if (code != ERROR_SUCCESS) return host_put_system_error(vm, (uint32_t)code);
    wrap_key(vm, cls, key, false, result);
}

void create_key(ScriptVM* vm, ClassDescriptor* cls, const RegKeyData* self, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    KeyTarget target;
    if (!resolve_path(vm, self, proc_arg(args, 1), &target)) return;
    ScriptValue class_arg = proc_arg(args, 2);
    std::string key_class = class_arg.tag == TagString ? host_text_to_ansi(vm, class_arg) : kDefaultKeyClass;
    // An index outside the list selects full access, so -1 serves as the default. Index 4, for
    // example, selects 0x20019.
    int64_t index = -1;
    optional_number(vm, proc_arg(args, 3), &index);
    HKEY key;
    // Tells a key that was just made from one that already existed; create succeeds in both cases
    // and only newCreated shows the difference.
    DWORD disposition = 0;
    LONG code = RegCreateKeyExA(target.parent, target.subkey.c_str(), 0, &key_class[0], REG_OPTION_NON_VOLATILE,
                                registry_create_access(index), nullptr, &key, &disposition);
    if (code != ERROR_SUCCESS) return host_put_system_error(vm, (uint32_t)code);
    wrap_key(vm, cls, key, disposition == REG_CREATED_NEW_KEY, result);
}

void delete_key(ScriptVM* vm, const RegKeyData* self, ScriptValue* args, ScriptValue* result)
{
    *result = value_bool(false);
    KeyTarget target;
    if (!resolve_path(vm, self, proc_arg(args, 1), &target)) return;
    // RegDeleteKeyA refuses a key that still has subkeys, so a tree has to be deleted from its
    // leaves upward; the refusal is reported like any other failure and the result stays false.
    LONG code = RegDeleteKeyA(target.parent, target.subkey.c_str());
    if (code != ERROR_SUCCESS) return host_put_system_error(vm, (uint32_t)code);
    *result = value_bool(true);
}

void delete_value(ScriptVM* vm, const RegKeyData* self, ScriptValue* args, ScriptValue* result)
{
    *result = value_bool(false);
    // A missing or non-string name is rejected rather than taken as the default value. An empty
    // string does reach the system, which takes it to mean the default value.
    ScriptValue name = proc_arg(args, 1);
    if (name.tag != TagString) return;
    LONG code = RegDeleteValueA(self->key, host_text_to_ansi(vm, name).c_str());
    if (code != ERROR_SUCCESS) return host_put_system_error(vm, (uint32_t)code);
    *result = value_bool(true);
}

void get_subkey_names(ScriptVM* vm, const RegKeyData* self, ScriptValue* result)
{
    DWORD count = 0;
    LONG code = RegQueryInfoKeyA(self->key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
    // A failed query still gives an array, an empty one, so callers can loop over the result
    // without testing for null.
    if (code != ERROR_SUCCESS) {
        host_put_system_error(vm, (uint32_t)code);
        count = 0;
    }
    array_new(result, vm, count);
    char name[kSubkeyNameBuffer];
    for (DWORD i = 0; i < count; ++i) {
        // The call overwrites the length with the number of characters stored, so the full buffer
        // size has to be set again on each pass.
        DWORD length = kSubkeyNameBuffer;
        code = RegEnumKeyExA(self->key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        // A key removed since the count was taken makes a late index fail. The element is left
        // unset and the loop goes on, so the other names stay at their enumeration index.
        if (code != ERROR_SUCCESS) {
            host_put_system_error(vm, (uint32_t)code);
            continue;
        }
        ScriptValue text;
        string_from_ansi(vm, &text, name, length);
        array_set_element(vm, *result, text, i);
    }
}

void get_values(ScriptVM* vm, const RegKeyData* self, ScriptValue* result)
{
    // The longest name and data sizes let one pair of buffers serve all the values instead of a
    // size query for each.
    DWORD count = 0, longest_name = 0, longest_data = 0;
    LONG code = RegQueryInfoKeyA(self->key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                 &longest_name, &longest_data, nullptr, nullptr);
    if (code != ERROR_SUCCESS) {
        host_put_system_error(vm, (uint32_t)code);
        count = 0;
    }
    array_new(result, vm, count);
    std::vector<char> name, data;
    with_native_memory(vm, [&] {
        // The reported name length leaves out the terminating NUL, which RegEnumValueA needs room
        // for. The extra byte for the data also keeps that buffer from being empty.
        name.resize((size_t)longest_name + 1);
        data.resize((size_t)longest_data + 1);
    });
    for (DWORD i = 0; i < count; ++i) {
        // Both lengths go in as capacities and come back as the sizes used, so they are set afresh
        // for every value.
        DWORD name_length = (DWORD)name.size(), data_length = (DWORD)data.size(), type = 0;
        code = RegEnumValueA(self->key, i, name.data(), &name_length, nullptr, &type, (BYTE*)data.data(),
                             &data_length);
        // A value that has grown past the buffers since the query fails here and is skipped,
        // leaving its element unset.
        if (code != ERROR_SUCCESS) {
            host_put_system_error(vm, (uint32_t)code);
            continue;
        }
        RegValueData value;
        with_native_memory(vm, [&] {
            // Set even for the default value, which enumerates with an empty name; get_value
            // without a name leaves it false instead. Written back, both forms address the default
            // value.
            value.has_name = true;
            value.name.assign(name.data(), name_length);
            value.type = type;
            value.has_data = true;
            value.data.assign(data.data(), data_length);
        });
        ScriptValue object;
        regvalue_make(vm, std::move(value), &object);
        array_set_element(vm, *result, object, i);
    }
}

void get_value(ScriptVM* vm, const RegKeyData* self, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    RegValueData value;
    ScriptValue name = proc_arg(args, 1);
    if (name.tag == TagString) {
        value.has_name = true;
        value.name = host_text_to_ansi(vm, name);
    }
    // A null name asks the system for the key's default value.
    const char* name_text = value.has_name ? value.name.c_str() : nullptr;
    DWORD type = 0, size = 0;
    // Asks for the size only. The second call then fills a buffer of that size, and fails if the
    // value has grown in between.
    LONG code = RegQueryValueExA(self->key, name_text, nullptr, &type, nullptr, &size);
    if (code == ERROR_SUCCESS) {
        with_native_memory(vm, [&] { value.data.resize(size); });
        code = RegQueryValueExA(self->key, name_text, nullptr, &type, (BYTE*)&value.data[0], &size);
    }
    if (code != ERROR_SUCCESS) return host_put_system_error(vm, (uint32_t)code);
    // The second call reports the bytes it really stored, which can be fewer than the first one
    // announced; the surplus must not become part of the data.
    value.data.resize(size);
    value.type = type;
    value.has_data = true;
    regvalue_make(vm, std::move(value), result);
}

void write_value(ScriptVM* vm, const RegKeyData* self, ScriptValue* args, ScriptValue* result)
{
    *result = value_bool(false);
    const RegValueData* value = regvalue_data_of(vm, proc_arg(args, 1));
    // A RegValue whose data was never set is refused, so an unset value can't be written as an
    // empty one.
    if (!value || !value->has_data) return;
    std::string block;
    with_native_memory(vm, [&] {
        // Works on a copy, because closing a string block appends NULs and the script's RegValue
        // must keep its own bytes. Types other than REG_MULTI_SZ are written unchanged.
        block = value->data;
        if (value->type == kRegMultiSz) string_block_close_for_registry(&block);
    });
    LONG code = RegSetValueExA(self->key, value->has_name ? value->name.c_str() : nullptr, 0, value->type,
                               (const BYTE*)block.data(), (DWORD)block.size());
    if (code != ERROR_SUCCESS) return host_put_system_error(vm, (uint32_t)code);
    *result = value_bool(true);
}

void clone_key(ScriptVM* vm, ClassDescriptor* cls, const RegKeyData* self, ScriptValue* result)
{
    *result = value_null();
    HKEY key;
    // With no subkey the call opens the same key again, giving the clone a handle of its own, so
    // either object can be destroyed without closing the other's. Full access is requested
    // whatever access the source was opened with, so cloning a key opened for reading can fail.
    LONG code = RegOpenKeyExA(self->key, nullptr, 0, kRegistryAllAccess, &key);
    if (code != ERROR_SUCCESS) return host_put_system_error(vm, (uint32_t)code);
    wrap_key(vm, cls, key, false, result);
}

int RegKey_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                  ScriptValue* args)
{
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object RegKey]");
        return 1;
    }
    const RegKeyData* self = (const RegKeyData*)instance;
    int member = class_member_index(cls, atom, MEMBER_COUNT);
    // These three also work on the class object, where self is null and only paths that begin with
    // a root name resolve.
    switch (member) {
    case MEMBER_OPEN: open_key(vm, cls, self, args, result); return 1;
    case MEMBER_CREATE: create_key(vm, cls, self, args, result); return 1;
    case MEMBER_DELETE_KEY: delete_key(vm, self, args, result); return 1;
    default: break;
    }
    if (!self) return 0;  // the rest need an open key
    switch (member) {
    case MEMBER_DELETE_VALUE: delete_value(vm, self, args, result); return 1;
    case MEMBER_GET_SUBKEY_NAMES: get_subkey_names(vm, self, result); return 1;
    case MEMBER_GET_VALUES: get_values(vm, self, result); return 1;
    case MEMBER_GET_VALUE: get_value(vm, self, args, result); return 1;
    case MEMBER_WRITE: write_value(vm, self, args, result); return 1;
    case MEMBER_CLONE: clone_key(vm, cls, self, result); return 1;
    default: return 0;
    }
}

// ---- properties ---------------------------------------------------------------

void read_class_name(ScriptVM* vm, const RegKeyData* self, ScriptValue* value)
{
    // The first query gets only the length of the class string, the second reads it into a buffer
    // with room for the NUL. On failure the value stays undefined, as RegKey_property set it.
    DWORD length = 0;
    LONG code = RegQueryInfoKeyA(self->key, nullptr, &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
    std::vector<char> text;
    if (code == ERROR_SUCCESS) {
        with_native_memory(vm, [&] { text.resize((size_t)length + 1); });
        length = (DWORD)text.size();
        code = RegQueryInfoKeyA(self->key, text.data(), &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
    }
    if (code != ERROR_SUCCESS) return host_put_system_error(vm, (uint32_t)code);
    // The length is capped at one below the buffer size, so the reserved NUL position is never
    // taken as text.
    string_from_ansi(vm, value, text.data(), length < text.size() ? length : text.size() - 1);
}

void read_last_write_time(ScriptVM* vm, const RegKeyData* self, ScriptValue* value)
{
    FILETIME written;
    LONG code = RegQueryInfoKeyA(self->key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, &written);
    if (code != ERROR_SUCCESS) {
        host_put_system_error(vm, (uint32_t)code);
        *value = value_int(0);
        return;
    }
    // The high half is widened before the shift; a 32-bit shift by 32 would be undefined. High 1
    // and low 5 give 4294967301 ticks.
    uint64_t ticks = ((uint64_t)written.dwHighDateTime << 32) | written.dwLowDateTime;
    *value = value_double(registry_time_from_filetime(ticks));
}

int RegKey_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, MEMBER_COUNT);
    // Method names and unknown names go to the default handling.
    if (member < MEMBER_CLASS_NAME || member > MEMBER_LAST_WRITE_TIME)
        return vm_default_property(vm, cls, instance, atom, set, value);
    // Returning 1 marks the write as handled, so an assignment is dropped silently.
    if (set) return 1;  // read-only
    *value = value_undefined();
    const RegKeyData* self = (const RegKeyData*)instance;
    // On the class object the three properties read as undefined.
    if (!self) return 1;
    switch (member) {
    case MEMBER_CLASS_NAME: read_class_name(vm, self, value); break;
    case MEMBER_NEW_CREATED: *value = value_bool(self->new_created); break;
    default: read_last_write_time(vm, self, value); break;
    }
    return 1;
}

// ---- construction -------------------------------------------------------------

void RegKey_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    // No instance is passed, so the path has to begin with a root name. A failed open makes `new
    // RegKey(...)` give null, the same as calling RegKey as a function.
    open_key(vm, cls, nullptr, args, result);
}

void RegKey_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    open_key(vm, cls, nullptr, args, result);
}

// Counterpart of wrap_key: the handle is closed before the record that holds it is freed.
void RegKey_delete(ClassDescriptor*, void* instance)
{
    RegKeyData* self = (RegKeyData*)instance;
    if (!self) return;
    RegCloseKey(self->key);
    delete self;
}

}  // namespace

// getValue and getValues build RegValue objects, so RegValue_Register has to run as well; without
// it regvalue_make gives null for each value.
void RegKey_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, MEMBER_COUNT);
    cls->call = RegKey_call;
    cls->method = RegKey_method;
    cls->property = RegKey_property;
    cls->construct = RegKey_construct;
    cls->destroy = RegKey_delete;
    class_bind_global(vm, cls, "RegKey");
}
