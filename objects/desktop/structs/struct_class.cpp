// The Struct and StructArray classes and member access.
#include "objects/desktop/structs/struct_class.h"

#include <cstdlib>
#include <cstring>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/structs/struct_access.h"

namespace {

// The order matches class_atom_names, because Struct_property uses these values to index the
// interned atoms in class_data.
enum StructClassAtom { ATOM_ALIGN, ATOM_STRUCT_SIZE, ATOM_COUNT };
const char* const class_atom_names[ATOM_COUNT] = {"align", "structSize"};

// One limit for the whole process; layouts made afterwards use it.
uint32_t align_limit = kStructDefaultAlign;

// Holds one reference to the storage and one to the member, taken in struct_array_bind and dropped
// in StructArray_destroy. Holding the member itself lets the view outlive the layout it was found
// in.
struct StructArrayData {
    StructStorage* storage;
    StructMember* member;
};

// Accepts 1, 2, 4 and positive multiples of 8 that fit 32 bits: 16 and 24 pass, while 0, 3 and 12
// do not. Zero must stay out because the layout code divides by a value derived from the limit.
bool is_accepted_align(const ScriptValue& value)
{
    if (value.tag != TagInteger) return false;
    int64_t a = value.u.i;
    return a == 1 || a == 2 || a == 4 || (a > 0 && a % 8 == 0 && a <= UINT32_MAX);
}

// Returns 1 when the name was handled and 0 when it is unknown. The fixed names are tested before
// the members, so a member called align or structSize cannot be reached by name.
int Struct_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    const uint32_t* atoms = (const uint32_t*)cls->class_data;
    // Tested before the instance check, so the limit can also be used without an instance. A
    // refused value changes nothing, yet the write still counts as handled.
    if (atom == atoms[ATOM_ALIGN]) {
        if (!set) *value = value_int(align_limit);
        else if (is_accepted_align(*value)) align_limit = (uint32_t)value->u.i;
        return 1;
    }
    StructData* data = (StructData*)instance;
    if (!data) return 0;
    // The size is fixed by the layout, so a write is accepted and ignored.
    if (atom == atoms[ATOM_STRUCT_SIZE]) {
        if (!set) *value = value_int(data->layout->size);
        return 1;
    }
    StructMember* member = struct_find_member(data->layout, atom);
    if (!member) return 0;
    // A write without an index goes to element 0, while a read passes kStructNoIndex so that an
    // array member comes back as a view and not as its first element.
    if (set) struct_put_member(vm, data->storage, member, 0, *value);
    else struct_get_member(vm, data->storage, member, kStructNoIndex, value);
    return 1;
}

int Struct_method(ScriptVM* vm, ClassDescriptor*, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    if (atom != vm->atom_to_string) return 0;
    value_static_ascii(vm, result, u"[object Struct]");
    return 1;
}

// The result stays null when the argument is not a string or its text does not parse.
void Struct_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    ScriptValue text = proc_arg(args, 1);
    if (text.tag != TagString) return;
    StructLayout* layout = nullptr;
    with_native_memory(vm, [&] {
        layout = ParseStructType(vm, std::u16string(text.u.s->text ? text.u.s->text : u"", text.u.s->length),
                                 align_limit);
    });
    if (!layout) return;
    StructStorage* storage = (StructStorage*)vm_calloc(vm, 1, sizeof(StructStorage));
    storage->refs = 1;
    // An empty structure still asks for one byte, so a null pointer can only mean failure. The
    // block is zeroed, so new members start out as zero bytes.
    storage->memory = (uint8_t*)calloc(layout->size ? layout->size : 1, 1);
    if (!storage->memory) {
        vm_free(storage);
        struct_layout_release(layout);
        vm_raise_out_of_memory(vm);
    }
    struct_bind(vm, cls, storage, layout, result);
    // struct_bind took references of its own; dropping the two local ones leaves the new Struct as
    // the only owner.
    struct_storage_release(storage);
    struct_layout_release(layout);
}

void Struct_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    Struct_construct(vm, cls, args, result);
}

// Also called by struct_bind to undo a failed bind, so it must work on data that was never
// attached to an object.
void Struct_destroy(ClassDescriptor*, void* instance)
{
    StructData* data = (StructData*)instance;
    if (!data) return;
    struct_storage_release(data->storage);
    struct_layout_release(data->layout);
    vm_free(data);
}

// Script values live only in the layout's pointer cells; the storage holds plain bytes and needs
// no marking.
void Struct_mark(ClassDescriptor* cls, void* instance)
{
    if (StructData* data = (StructData*)instance) struct_layout_mark(cls->vm, data->layout);
}

// The string form reads the member's bytes as ANSI text up to the first zero byte, whatever the
// member's kind. A char member with count 8 holding a, b, c, 0 gives three characters; with no
// zero byte it gives all eight.
int StructArray_method(ScriptVM* vm, ClassDescriptor*, void* instance, uint32_t atom, ScriptValue* result,
                       ScriptValue*)
{
    if (atom != vm->atom_to_string) return 0;
    StructArrayData* data = (StructArrayData*)instance;
    if (!data) {
        value_static_ascii(vm, result, u"[object StructArray]");
        return 1;
    }
    const char* bytes = (const char*)data->storage->memory + data->member->offset;
    const void* zero = std::memchr(bytes, 0, data->member->size);
    size_t length = zero ? (size_t)((const char*)zero - bytes) : data->member->size;
    string_from_ansi(vm, result, bytes, length);
    return 1;
}

// Scripts cannot make a StructArray themselves; views come from struct_array_bind.
void StructArray_construct(ScriptVM*, ClassDescriptor*, ScriptValue*, ScriptValue* result) { *result = value_null(); }

void StructArray_call(ScriptVM*, ClassDescriptor*, void*, ScriptValue* result, ScriptValue*) { *result = value_null(); }

void StructArray_destroy(ClassDescriptor*, void* instance)
{
    StructArrayData* data = (StructArrayData*)instance;
    if (!data) return;
    struct_storage_release(data->storage);
    struct_member_release(data->member);
    vm_free(data);
}

// The member may have outlived its layout, so the view has to report the member's cells itself.
void StructArray_mark(ClassDescriptor* cls, void* instance)
{
    if (StructArrayData* data = (StructArrayData*)instance) struct_member_mark(cls->vm, data->member);
}

// Element access with an integer index, straight from the interpreter loop.
void struct_array_element(ScriptVM* vm, HostObject* array, int64_t index, int set, ScriptValue* value)
{
    StructArrayData* data = (StructArrayData*)array->instance;
    if (!set) *value = value_undefined();
    // Negative indexes stop here because -1 is kStructNoIndex, which struct_get_member would take
    // for a property read. A refused read has already been set to undefined.
    if (!data || index < 0) return;
    if (set) struct_put_member(vm, data->storage, data->member, index, *value);
    else struct_get_member(vm, data->storage, data->member, index, value);
}

}  // namespace

void struct_storage_retain(StructStorage* storage) { ++storage->refs; }

// Accepts null. The last reference frees the byte block, which must therefore come from the C
// allocator.
void struct_storage_release(StructStorage* storage)
{
    if (!storage || --storage->refs > 0) return;
    free(storage->memory);
    vm_free(storage);
}

// References are taken before class_bind, so that if it throws, Struct_destroy can drop exactly
// what was added here. The caller keeps its own references in both cases.
void struct_bind(ScriptVM* vm, ClassDescriptor* cls, StructStorage* storage, StructLayout* layout,
                 ScriptValue* result)
{
    StructData* data = (StructData*)vm_calloc(vm, 1, sizeof(StructData));
    data->storage = storage;
    data->layout = layout;
    struct_storage_retain(storage);
    struct_layout_retain(layout);
    try {
        class_bind(vm, result, cls, data);
    } catch (...) {
        Struct_destroy(cls, data);
        throw;
    }
}

void struct_array_bind(ScriptVM* vm, StructStorage* storage, StructMember* member, ScriptValue* result)
{
    *result = value_null();
    ClassDescriptor* cls = class_registered(vm, "StructArray");
    if (!cls) return;
    StructArrayData* data = (StructArrayData*)vm_calloc(vm, 1, sizeof(StructArrayData));
    data->storage = storage;
    data->member = member;
    struct_storage_retain(storage);
    struct_member_retain(member);
    try {
        class_bind(vm, result, cls, data);
    } catch (...) {
        StructArray_destroy(cls, data);
        throw;
    }
}

// The descriptor is compared with this interpreter's Struct class before the cast, because other
// host objects, StructArray included, keep a different type behind instance.
StructData* Struct_DataOf(ScriptVM* vm, const ScriptValue& value)
{
    if (value.tag != TagHostObject || !value.u.h->instance) return nullptr;
    if (value.u.h->descriptor != class_registered(vm, "Struct")) return nullptr;
    return (StructData*)value.u.h->instance;
}

uint32_t StructAlignLimit() { return align_limit; }

void Struct_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = Struct_call;
    cls->method = Struct_method;
    cls->property = Struct_property;
    cls->construct = Struct_construct;
    cls->destroy = Struct_destroy;
    cls->mark = Struct_mark;
    class_intern_members(vm, cls, class_atom_names, ATOM_COUNT);
    class_bind_global(vm, cls, "Struct");
    StructArray_Register(vm);
}

void StructArray_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = StructArray_call;
    cls->method = StructArray_method;
    cls->construct = StructArray_construct;
    cls->destroy = StructArray_destroy;
    cls->mark = StructArray_mark;
    class_bind_global(vm, cls, "StructArray");
    // Integer indexing reaches StructArray through this interpreter hook; the class itself
    // installs no property handler.
    vm->struct_array_element = struct_array_element;
}
