// The value cell of Zelph Script and the string record.
//
// A ScriptValue is a 16-byte cell: a 32-bit tag and an 8-byte payload. Cells
// are copied by value; there are no reference counts. Strings, arrays,
// objects, functions and host objects live in the collected script heap and
// the cell holds a pointer to them (in the low bytes of the payload, the rest
// cleared so that payload comparisons are exact on 32-bit builds too).
#pragma once

#include <cstddef>
#include <cstdint>

struct ScriptVM;
struct ScriptString;
struct ScriptArray;
struct ScriptObject;
struct ScriptFunction;
struct HostObject;
struct ClassDescriptor;
struct FunctionCode;

enum ValueType : int32_t {
    TagUndefined = 0,
    TagNull = 1,
    TagBoolean = 2,
    TagInteger = 3,
    TagString = 4,
    TagDouble = 5,
    TagArray = 6,
    TagObject = 7,
    TagAtom = 10,
    TagHostObject = 11,
    TagFunction = 12,
    TagNaN = 13,
    TagFrameLink = 14,  // only on the value stack: frame cells
    TagFrameInfo = 15,  // only on the value stack: argument adjustment cell
};

enum { kTypeClassSlots = 15 };  // per-type class descriptors, tags 0 to 14

// Aligned to 8 as Windows' i686 ABI aligns the payload; Linux's i386 ABI
// would align it to 4 and make the cell 12 bytes.
struct alignas(8) ScriptValue {
    int32_t tag;
    union {
        int64_t i;
        uint64_t bits;
        double d;
        void* p;
        ScriptString* s;
        ScriptArray* a;
        ScriptObject* o;
        ScriptFunction* f;
        HostObject* h;
        uint32_t atom;
        int32_t b;
    } u;
};
static_assert(sizeof(ScriptValue) == 16, "the value cell is 16 bytes");

// Static strings point at text that outlives the interpreter; it is neither
// owned nor collected. Non-static text is its own heap block, or a prefix of
// a block that a concatenation shares (kStringSharedText: the text is copied
// before it is changed in place).
enum : uint32_t { kStringStatic = 1, kStringSharedText = 2 };

struct ScriptString {
    uint32_t flags;
    char16_t* text;  // not NUL-terminated; may be null when length is 0
    uint32_t length;
    ScriptObject* prototype;  // property object, made on the first property store
};

inline ScriptValue value_undefined() { ScriptValue v; v.tag = TagUndefined; v.u.bits = 0; return v; }
inline ScriptValue value_null() { ScriptValue v; v.tag = TagNull; v.u.bits = 0; return v; }
inline ScriptValue value_nan() { ScriptValue v; v.tag = TagNaN; v.u.bits = 0; return v; }
inline ScriptValue value_bool(bool b) { ScriptValue v; v.tag = TagBoolean; v.u.bits = 0; v.u.b = b ? 1 : 0; return v; }
inline ScriptValue value_int(int64_t i) { ScriptValue v; v.tag = TagInteger; v.u.i = i; return v; }
inline ScriptValue value_double(double d) { ScriptValue v; v.tag = TagDouble; v.u.d = d; return v; }
inline ScriptValue value_atom(uint32_t a) { ScriptValue v; v.tag = TagAtom; v.u.bits = 0; v.u.atom = a; return v; }
inline ScriptValue value_pointer(int32_t tag, void* p) { ScriptValue v; v.tag = tag; v.u.bits = 0; v.u.p = p; return v; }
inline ScriptValue value_string(ScriptString* s) { return value_pointer(TagString, s); }
inline ScriptValue value_array(ScriptArray* a) { return value_pointer(TagArray, a); }
inline ScriptValue value_object(ScriptObject* o) { return value_pointer(TagObject, o); }
inline ScriptValue value_function(ScriptFunction* f) { return value_pointer(TagFunction, f); }
inline ScriptValue value_host(HostObject* h) { return value_pointer(TagHostObject, h); }

inline bool value_is_numeric(const ScriptValue& v) {
    return v.tag == TagInteger || v.tag == TagDouble || v.tag == TagNaN;
}
// Tags 0 to 5 and NaN: the values that ToPrimitive leaves alone.
inline bool value_is_primitive(const ScriptValue& v) {
    return (v.tag >= TagUndefined && v.tag <= TagDouble) || v.tag == TagNaN;
}
