// The RegValue class: a value's name, type and data as scripts see them.
// Reading `data` interprets the bytes by the value's type; writing it packs
// the script value whatever the type.
#include "objects/desktop/registry/regvalue_class.h"

#include <memory>
#include <utility>

#include "engine/corelib/class_support.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "objects/desktop/registry/registry_classes.h"

namespace {

// Indexes kMemberNames, so both must keep the same order. The switches below treat whatever is not
// name or type as data.
enum RegValueMember { MEMBER_NAME, MEMBER_TYPE, MEMBER_DATA, MEMBER_COUNT };
const char* const kMemberNames[MEMBER_COUNT] = {"name", "type", "data"};

// Data is interpreted at each read, so changing the type afterwards changes what the same bytes
// mean: 'abcd' read as type 4 is 0x64636261, or 1684234849.
void read_member(ScriptVM* vm, const RegValueData& self, int member, ScriptValue* value)
{
    switch (member) {
    case MEMBER_NAME:
        if (self.has_name) string_from_ansi(vm, value, self.name.data(), self.name.size());
        else *value = value_undefined();
        return;
    case MEMBER_TYPE:
        *value = value_int(self.type);
        return;
    default:
        if (self.has_data) value_data_to_script(vm, self.type, self.data, value);
        else *value = value_undefined();
        return;
    }
}

// Values of an unsuitable kind are ignored without an error and the member keeps what it had.
void write_member(ScriptVM* vm, RegValueData* self, int member, const ScriptValue& value)
{
    switch (member) {
    case MEMBER_NAME:
        if (value.tag != TagString) return;
        self->name = value_data_ansi(vm, value.u.s);
        self->has_name = true;
        return;
    case MEMBER_TYPE:
        // Strings and fractions are ignored. Integers keep their low 32 bits: 0x100000004 becomes
        // 4 and -1 becomes 4294967295.
        if (value.tag == TagInteger) self->type = (uint32_t)value.u.i;
        return;
    default: {
        // Packed into a local first, so a value that can't be converted leaves the earlier data in
        // place.
        std::string bytes;
        if (!value_data_from_script(vm, value, &bytes)) return;
        self->data = std::move(bytes);
        self->has_data = true;
        return;
    }
    }
}

int RegValue_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, MEMBER_COUNT);
    // Unknown names become ordinary properties of the object. On the class itself there is no
    // instance to read, so even `data` takes this way.
    if (member < 0 || !instance) return vm_default_property(vm, cls, instance, atom, set, value);
    RegValueData* self = (RegValueData*)instance;
    if (set) write_member(vm, self, member, *value);
    else read_member(vm, *self, member, value);
    return 1;
}

int RegValue_method(ScriptVM* vm, ClassDescriptor*, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    if (atom != vm->atom_to_string) return 0;
    value_static_ascii(vm, result, u"[object RegValue]");
    return 1;
}

void bind_instance(ScriptVM* vm, ClassDescriptor* cls, RegValueData&& data, ScriptValue* out)
{
    // Holds the record until class_bind has returned; from then on RegValue_delete frees it.
    std::unique_ptr<RegValueData> self;
    with_native_memory(vm, [&] { self.reset(new RegValueData(std::move(data))); });
    class_bind(vm, out, cls, self.get());
    self.release();
}

void RegValue_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    // Constructor arguments are ignored; scripts fill in the members afterwards.
    bind_instance(vm, cls, RegValueData(), result);
}

void RegValue_delete(ClassDescriptor*, void* instance) { delete (RegValueData*)instance; }

}  // namespace

void regvalue_make(ScriptVM* vm, RegValueData&& data, ScriptValue* out)
{
    ClassDescriptor* cls = class_registered(vm, "RegValue");
    // The lookup is by global name at run time, so RegKey depends on RegValue having been
    // registered in the same interpreter.
    if (!cls) {
        *out = value_null();
        return;
    }
    bind_instance(vm, cls, std::move(data), out);
}

RegValueData* regvalue_data_of(ScriptVM* vm, const ScriptValue& value)
{
    if (value.tag != TagHostObject || !value_is_instance_of(value, vm, "RegValue")) return nullptr;
    // Borrowed from the script object: the caller must not free it or keep it beyond the object's
    // life.
    return (RegValueData*)value.u.h->instance;
}

void RegValue_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, MEMBER_COUNT);
    cls->method = RegValue_method;
    cls->property = RegValue_property;
    cls->construct = RegValue_construct;
    cls->destroy = RegValue_delete;
    class_bind_global(vm, cls, "RegValue");
}
