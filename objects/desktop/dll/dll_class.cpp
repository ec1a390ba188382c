/*
 * Lets scripts call functions of native libraries and read memory by address. Registering a
 * function loads its library, finds the procedure and binds a NativeFunction record, under a class
 * of its own, to a script global; calling that global passes the record and the arguments to
 * native_call. Records from one library share a counted entry in library_table, and the library is
 * freed once the last record is destroyed and no call is using it. DllParam objects hold a
 * NativeType describing a struct, which can stand in for a type name when a function is
 * registered.
 */
#include "objects/desktop/dll/dll_class.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/dll/native_system.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/streams/string_stream.h"
#include "objects/desktop/structs/native_memory.h"

// One loaded library, shared by every function registered from it.
struct NativeLibraryEntry {
    // Serves only to pick the bucket; entries are compared by module.
    std::string path;  // short path, lower case
    // Holds exactly one system load of the library, given back when refs reaches 0.
    void* module;
    int refs;          // one per registered function (and per call in progress)
    NativeLibraryEntry* next;
};

namespace {

// The switch in Dll_method uses these as member indexes, so their order must match
// dll_member_names.
enum DllMember {
    DLL_REGISTER_FUNCTION, DLL_UNREGISTER_FUNCTION, DLL_GET_POINTER_VALUE, DLL_GET_POINTER_STRING_VALUE,
    DLL_GET_POINTER_WIDE_STRING_VALUE, DLL_MEMBER_COUNT
};
const char* const dll_member_names[DLL_MEMBER_COUNT] = {
    "registerFunction", "unregisterFunction", "getPointerValue", "getPointerStringValue",
    "getPointerWideStringValue",
};

// Process-wide, as libraries are. A new interpreter's registration starts a
// fresh table; entries of earlier interpreters stay with their functions.
const uint32_t kLibraryBuckets = 127;
// Chains of entries, indexed by the hash of the lower-case path.
NativeLibraryEntry* library_table[kLibraryBuckets];

// The bucket must be the one library_acquire returned. An entry from before a table reset is in no
// chain: the walk then ends without unlinking, and the library is still freed.
void library_release(NativeLibraryEntry* entry, uint32_t bucket)
{
    if (--entry->refs > 0) return;
    for (NativeLibraryEntry** link = &library_table[bucket]; *link; link = &(*link)->next)
        if (*link == entry) {
            *link = entry->next;
            break;
        }
    native_system().Free(entry->module);
    delete entry;
}

// Finds the library's entry, or links a new one first in its bucket; the
// entry takes over the handle or, when it has one already, the handle is
// freed again. Entries are told apart by module handle: the system gives a
// loaded library the same handle every time, while two libraries whose
// paths cannot be read would share an empty path.
NativeLibraryEntry* library_acquire(void* module, std::string path, uint32_t* bucket_out)
{
    // Paths differing only in case must land in the same bucket. The cast matters because tolower
    // is undefined for most negative values.
    for (char& c : path) c = (char)std::tolower((unsigned char)c);
    uint32_t bucket = string_hash(path.data(), path.size()) % kLibraryBuckets;
    *bucket_out = bucket;
    for (NativeLibraryEntry* entry = library_table[bucket]; entry; entry = entry->next)
        if (entry->module == module) {
            // Loading raised the system's own count again, while the entry keeps a single load.
            // Two functions from one library thus mean refs 2 and one load held.
            native_system().Free(module);
            ++entry->refs;
            return entry;
        }
    NativeLibraryEntry* entry = new NativeLibraryEntry{std::move(path), module, 1, library_table[bucket]};
    library_table[bucket] = entry;
    return entry;
}

// The value must be a string, as the tag is not checked here. The length is taken from the string,
// so zeros inside the text are kept.
std::u16string text_of(const ScriptValue& value)
{
    const ScriptString* s = value.u.s;
    return std::u16string(s->text ? s->text : u"", s->length);
}

ClassDescriptor* dll_param_class(ScriptVM* vm) { return class_registered(vm, "DllParam"); }

// Null for anything but a DllParam instance, including the class object, which has no instance.
// The descriptor check is what permits the cast; the result still belongs to the script object.
const NativeType* dll_param_of(ScriptVM* vm, const ScriptValue& value)
{
    if (value.tag != TagHostObject || !value.u.h->instance) return nullptr;
    if (value.u.h->descriptor != dll_param_class(vm)) return nullptr;
    return (const NativeType*)value.u.h->instance;
}

// ---- Registered functions ----

void NativeFunction_call(ScriptVM* vm, ClassDescriptor*, void* instance, ScriptValue* result, ScriptValue* args)
{
    *result = value_undefined();
    if (!instance) return;
    // The call may run scripts that drop this function: it works on a copy
    // and keeps the library loaded until it is back.
    NativeFunction function = *(const NativeFunction*)instance;
    // With one function registered, refs goes from 1 to 2. If the script drops the function
    // meanwhile it falls to 1, and the library is freed only when Release runs, which also happens
    // when the call throws.
    ++function.library->refs;
    struct Release {
        NativeLibraryEntry* entry;
        uint32_t bucket;
        ~Release() { library_release(entry, bucket); }
    } release{function.library, function.bucket};
    with_native_memory(vm, [&] { native_call(vm, function, args, native_system().Invoker(), result); });
}

void NativeFunction_destroy(ClassDescriptor*, void* instance)
{
    NativeFunction* function = (NativeFunction*)instance;
    if (!function) return;
    // Before the delete, since both arguments are read from the record.
    library_release(function->library, function->bucket);
    delete function;
}

// Reads a type argument: a type name or a DllParam.
bool type_argument(ScriptVM* vm, const ScriptValue& value, NativeType* out)
{
    // The type is copied out, so the registered function does not depend on the DllParam object
    // living on.
    if (const NativeType* param = dll_param_of(vm, value)) {
        *out = *param;
        return true;
    }
    return value.tag == TagString && native_type_from_name(vm, text_of(value), out);
}

// Arguments from 1 on: library, procedure, script name, calling convention, return type, then
// parameter types. All of them are checked before the library is loaded, so a bad one leaves
// nothing to undo.
bool register_function(ScriptVM* vm, ScriptValue* args)
{
    int64_t count = proc_arg_count(args);
    if (count < 2) return false;
    for (int64_t k = 1; k <= count; ++k) {
        // The first four must be strings; from the fifth on a DllParam is accepted too.
        const ScriptValue& arg = args[k];
        if (arg.tag != TagString && (k <= 4 || !dll_param_of(vm, arg))) return false;
    }
    std::string library = host_text_to_ansi(vm, args[1]);
    std::string procedure = host_text_to_ansi(vm, args[2]);
    std::string script_name = count >= 3 ? host_text_to_ansi(vm, args[3]) : procedure;

    std::unique_ptr<NativeFunction> function(new NativeFunction);
    if (count >= 4) function->flags = native_convention_flags(text_of(args[4]));
    // An unknown return type falls back to the default NativeType, whereas an unknown parameter
    // type below fails the registration.
    if (count >= 5 && !type_argument(vm, args[5], &function->return_type)) function->return_type = NativeType();
    // A pointer to a float comes back as a pointer, so only values returned directly get the
    // floating-point flags.
    if (!function->return_type.is_pointer) {
        if (function->return_type.type_code == kNativeFloat) function->flags |= kNativeFloatResult;
        if (function->return_type.type_code == kNativeDouble) function->flags |= kNativeDoubleResult;
    }
    // Summed in 64 bits so that huge struct sizes cannot wrap to a small total: two arguments of
    // 0x80000000 bytes give 0x100000000, not 0. The narrowing below is exact because the limit was
    // checked first.
    uint64_t argument_bytes = 0;
    for (int64_t k = 6; k <= count; ++k) {
        NativeType type;
        if (!type_argument(vm, args[k], &type) || type.type_code == kNativeVoid) return false;
        argument_bytes += native_argument_bytes(type);
        function->params.push_back(std::move(type));
    }
    if (argument_bytes > kNativeMaxArgumentBytes) return false;
    function->param_count = (int32_t)function->params.size();
    function->argument_bytes = (uint32_t)argument_bytes;

    if (library.empty() || script_name.empty()) return false;
    NativeSystem& system = native_system();
    void* module = system.Load(library);
    if (!module) return false;
    function->procedure = system.Find(module, procedure);
    if (!function->procedure) {
        // No entry has taken over the handle yet, so it is freed here.
        system.Free(module);
        return false;
    }
    // From here the entry owns the handle and the record counts as one reference to it.
    function->library = library_acquire(module, system.PathOf(module), &function->bucket);

    // The function's own class, bound with the record into the global.
    ClassDescriptor* cls = nullptr;
    ScriptValue value;
    // If this throws, the unique_ptr deletes the record without running NativeFunction_destroy, so
    // the library reference has to be dropped by hand.
    try {
        cls = class_define(vm);
        cls->call = NativeFunction_call;
        cls->destroy = NativeFunction_destroy;
        class_bind(vm, &value, cls, function.get());
    } catch (...) {
        library_release(function->library, function->bucket);
        throw;
    }
    // The bound object owns the record now, and NativeFunction_destroy will delete it.
    function.release();
    uint32_t atom = atom_intern(vm, script_name.c_str());  // may grow the global cells
    // Replaces whatever the global held before, an earlier registration included.
    vm->globals[atom] = value;
    return true;
}

void unregister_function(ScriptVM* vm, const ScriptValue& name)
{
    if (name.tag != TagString) return;
    std::string text = host_text_to_ansi(vm, name);
    if (text.empty()) return;
    uint32_t atom = atom_intern(vm, text.c_str());  // may grow the global cells
    // Taken only after interning, since growing the cells would leave the reference dangling. The
    // call hook identifies registered functions, so other globals of that name stay untouched.
    ScriptValue& global = vm->globals[atom];
    if (global.tag == TagHostObject && global.u.h->descriptor->call == NativeFunction_call)
        global = value_undefined();
}

// ---- Dll ----

int Dll_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result, ScriptValue* args)
{
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object Dll]");
        return 1;
    }
    int member = class_member_index(cls, atom, DLL_MEMBER_COUNT);
    // 0 reports an unknown member, 1 a handled one; a handled call that fails still returns 1,
    // with undefined or false as its result.
    if (member < 0) return 0;
    *result = value_undefined();
    ScriptValue first = proc_arg(args, 1);
    // Address 0 is never readable; every other address is the script's duty.
    bool address_given = first.tag == TagInteger && (uint32_t)first.u.i != 0;
    switch (member) {
    case DLL_REGISTER_FUNCTION: {
        bool bound = false;
        with_native_memory(vm, [&] { bound = register_function(vm, args); });
        *result = value_bool(bound);
        break;
    }
    case DLL_UNREGISTER_FUNCTION: unregister_function(vm, first); break;
    case DLL_GET_POINTER_VALUE: {
        // The size's low 32 bits, read as signed: a negative size fails.
        ScriptValue size = proc_arg(args, 2);
        // 0xFFFFFFFF reads as -1 and leaves the result undefined; 0x100000010 reads as 16; a size
        // of 0 is accepted.
        if (address_given && size.tag == TagInteger && (int32_t)size.u.i >= 0)
            StreamFromBytes(vm, result, native_pointer((uint32_t)first.u.i), (uint32_t)size.u.i);
        break;
    }
    case DLL_GET_POINTER_STRING_VALUE:
        if (address_given) {
            // Reads up to the first zero byte, so the script must pass the address of a terminated
            // string.
            const char* text = (const char*)native_pointer((uint32_t)first.u.i);
            string_from_ansi(vm, result, text, std::strlen(text));
        }
        break;
    case DLL_GET_POINTER_WIDE_STRING_VALUE:
        if (address_given) {
            // The same for 16-bit units: n counts units, not bytes, up to the first zero unit.
            const char16_t* text = (const char16_t*)native_pointer((uint32_t)first.u.i);
            size_t n = 0;
            while (text[n]) ++n;
            set_text(vm, result, text, n);
        }
        break;
    default: break;
    }
    return 1;
}

// ---- DllParam ----

void DllParam_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    ScriptValue size = proc_arg(args, 1), is_pointer = proc_arg(args, 2), name = proc_arg(args, 3);
    // The result stays null unless both size and pointer flag are integers. DllParam(16, 0)
    // describes a 16-byte struct passed by value; a non-zero flag makes it a pointer.
    if (size.tag != TagInteger || is_pointer.tag != TagInteger) return;
    NativeType* type = nullptr;
    with_native_memory(vm, [&] {
        type = new NativeType;
        type->is_pointer = (uint32_t)is_pointer.u.i != 0;
        type->type_code = kNativeStruct;
        type->size = (uint32_t)size.u.i;
        if (name.tag == TagString) {
            // Tells an empty name that was given from no name at all.
            type->has_struct_name = true;
            type->struct_name = text_of(name);
        }
    });
    try {
        // Once bound, the type belongs to the object and DllParam_destroy deletes it; if binding
        // throws, it is still owned here.
        class_bind(vm, result, cls, type);
    } catch (...) {
        delete type;
        throw;
    }
}

void DllParam_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    // Calling without "new" creates an object just the same.
    DllParam_construct(vm, cls, args, result);
}

int DllParam_method(ScriptVM* vm, ClassDescriptor*, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    if (atom != vm->atom_to_string) return 0;
    value_static_ascii(vm, result, u"[object DllParam]");
    return 1;
}

void DllParam_destroy(ClassDescriptor*, void* instance) { delete (NativeType*)instance; }

}  // namespace

void Dll_Register(ScriptVM* vm)
{
    // The entries are dropped from the table but not deleted, because functions registered earlier
    // still point to them and release them later.
    for (NativeLibraryEntry*& bucket : library_table) bucket = nullptr;

    ClassDescriptor* param = class_define(vm);
    param->call = DllParam_call;
    param->construct = DllParam_construct;
    param->method = DllParam_method;
    param->destroy = DllParam_destroy;
    // dll_param_class looks the class up by this name, so the two must agree.
    class_bind_global(vm, param, "DllParam");

    ClassDescriptor* dll = class_define(vm);
    dll->call = HostObject_CallEmpty;
    dll->construct = HostObject_NewEmpty;
    dll->method = Dll_method;
    // Interned in enum order, which lets class_member_index return a DllMember value.
    class_intern_members(vm, dll, dll_member_names, DLL_MEMBER_COUNT);
    class_bind_global(vm, dll, "Dll");
}
