/*
 * Moves values between scripts and the members of a structure. Reading and writing take the same
 * path: the element index is checked, pointer members are served from script values kept in the
 * member's cells, nested structures are handled apart, and the remaining kinds are copied to or
 * from the storage's bytes. Failures are quiet: a read leaves undefined and a write leaves the
 * member as it was. Writing a number may run script code during conversion, so the storage is held
 * and checked again before its memory is touched.
 */
#include "objects/desktop/structs/struct_access.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/vm/class.h"
#include "engine/vm/convert.h"

namespace {

// Copies bytes instead of dereferencing a cast pointer, because the place need not be aligned for
// T.
template <class T>
T load(const uint8_t* place)
{
    T value;
    std::memcpy(&value, place, sizeof value);
    return value;
}

// T decides how many bytes are written, so it must have the width of the member's element.
template <class T>
void store(uint8_t* place, T value)
{
    std::memcpy(place, &value, sizeof value);
}

// A NaN in the image becomes the VM's own NaN value and not a double that holds one.
ScriptValue number_value(double d) { return std::isnan(d) ? value_nan() : value_double(d); }

// Strips the pointer flag and judges the value by the kind pointed at. The match is by tag without
// conversion: an integer is refused for a pointer to double, though a plain double member would
// take it.
bool accepts_pointer_value(ScriptVM* vm, uint32_t kind, const ScriptValue& value)
{
    uint32_t target = kind & ~kStructPointer;
    if (target & kStructIntegerKinds)
        return value.tag == TagBoolean || value.tag == TagInteger || value.tag == TagString ||
               value_is_instance_of(value, vm, "StringStream");
    if (target == kStructBoolean) return value.tag == TagBoolean;
    if (target == kStructFloat || target == kStructDouble) return value.tag == TagDouble;
    if (target == kStructNested) return Struct_DataOf(vm, value) != nullptr;
    return true;  // a plain pointer holds anything
}

// Holds the storage and member while a conversion may run script code that
// drops the structure.
class AccessGuard {
public:
    AccessGuard(StructStorage* storage, StructMember* member) : storage_(storage), member_(member)
    {
        struct_storage_retain(storage_);
        struct_member_retain(member_);
    }
    ~AccessGuard()
    {
        struct_member_release(member_);
        struct_storage_release(storage_);
    }
    AccessGuard(const AccessGuard&) = delete;
    AccessGuard& operator=(const AccessGuard&) = delete;

private:
    StructStorage* storage_;
    StructMember* member_;
};

}  // namespace

// With kStructNoIndex an array member gives an array object over the same storage, and a single
// member gives its element 0.
void struct_get_member(ScriptVM* vm, StructStorage* storage, StructMember* member, int64_t index,
                       ScriptValue* result)
{
    *result = value_undefined();
    if (index == kStructNoIndex) {
        if (member->is_array()) {
            struct_array_bind(vm, storage, member, result);
            return;
        }
        index = 0;
    }
    // The sign is tested first, since a negative index would turn into a huge unsigned one.
    if (index < 0 || (uint64_t)index >= member->element_count()) return;
    if (member->is_pointer) {
        *result = member->cells[(size_t)index];
        return;
    }
    if (member->kind == kStructNested) {
        ClassDescriptor* cls = class_registered(vm, "Struct");
        // Bound to the outer structure's storage, so the inner structure is a view of the same
        // bytes. Without the Struct class the result stays undefined.
        if (cls) struct_bind(vm, cls, storage, member->elements[(size_t)index], result);
        return;
    }
    // A member at offset 8 with 4-byte elements has its element 2 at byte 16.
    const uint8_t* place = storage->memory + member->offset + (size_t)index * member->element_size;
    switch (member->kind) {
    case kStructBoolean: *result = value_bool(load<int32_t>(place) != 0); break;
    // Signedness shows in the load type: byte 0xFF reads as -1 here and as 255 for the unsigned
    // kind.
    case kStructChar: *result = value_int(load<int8_t>(place)); break;
    case kStructUnsignedChar: *result = value_int(load<uint8_t>(place)); break;
    case kStructShort: *result = value_int(load<int16_t>(place)); break;
    case kStructUnsignedShort: *result = value_int(load<uint16_t>(place)); break;
    case kStructInt: *result = value_int(load<int32_t>(place)); break;
    case kStructUnsignedInt: *result = value_int(load<uint32_t>(place)); break;
    case kStructInt64:
    // Script integers are signed 64-bit, so an unsigned value from 2^63 up reads as negative.
    case kStructUnsignedInt64: *result = value_int(load<int64_t>(place)); break;
    case kStructFloat: *result = number_value(load<float>(place)); break;
    case kStructDouble: *result = number_value(load<double>(place)); break;
    default: break;
    }
}

// kStructNoIndex gets no special treatment here; for a single member the caller passes index 0.
void struct_put_member(ScriptVM* vm, StructStorage* storage, StructMember* member, int64_t index,
                       const ScriptValue& value)
{
    if (index < 0 || (uint64_t)index >= member->element_count()) return;
    if (member->is_pointer) {
        // The cell keeps the script value itself; the image is not written here.
        if (accepts_pointer_value(vm, member->kind, value)) member->cells[(size_t)index] = value;
        return;
    }
    // A nested structure cannot be replaced as a whole, only through its own members.
    if (member->kind == kStructNested) return;

    ScriptValue number;
    {
        AccessGuard guard(storage, member);
        value_to_number(vm, value, &number);
        // The guard holds one reference itself, so a count of 1 means every other holder let go
        // during the conversion. The guard then drops the last reference on return, and nothing is
        // written.
        if (storage->refs == 1) return;  // the structure went away meanwhile
    }
    uint8_t* place = storage->memory + member->offset + (size_t)index * member->element_size;
    if (member->kind == kStructFloat || member->kind == kStructDouble) {
        // Integer 3 is stored as 3.0; a conversion result that is neither integer nor double
        // becomes NaN.
        double d = number.tag == TagInteger  ? (double)number.u.i
                   : number.tag == TagDouble ? number.u.d
                                             : std::numeric_limits<double>::quiet_NaN();
        if (member->kind == kStructFloat) store(place, (float)d);
        else store(place, d);
        return;
    }
    // Integer kinds take integers only: a result of 2.5 is not rounded but leaves the member
    // unchanged.
    if (number.tag != TagInteger) return;
    // Narrowing unsigned bits keeps the low part, so one store serves both signs: 300 in a char
    // kind becomes 44, and -1 becomes 0xFF.
    uint64_t bits = (uint64_t)number.u.i;
    switch (member->kind) {
    // Tests all 64 bits before narrowing, so 256 counts as true.
    case kStructBoolean: store<int32_t>(place, bits != 0 ? 1 : 0); break;
    case kStructChar:
    case kStructUnsignedChar: store<uint8_t>(place, (uint8_t)bits); break;
    case kStructShort:
    case kStructUnsignedShort: store<uint16_t>(place, (uint16_t)bits); break;
    case kStructInt:
    case kStructUnsignedInt: store<uint32_t>(place, (uint32_t)bits); break;
    case kStructInt64:
    case kStructUnsignedInt64: store<uint64_t>(place, bits); break;
    default: break;
    }
}
