// Script values to and from VARIANTs: the untyped rule, the conversion of
// results and the stores through event out-parameters.
#include <windows.h>
#include <oleauto.h>

#include <cstring>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/convert.h"
#include "engine/vm/string.h"
#include "objects/desktop/activex/activex.h"
#include "objects/desktop/activex/com_pointer_win32.h"
#include "objects/desktop/activex/com_rules.h"
#include "objects/desktop/streams/string_stream.h"

namespace {

// Reads the double held directly in the Date's instance storage, so a null instance is refused
// before the dereference. On false, time is left unset and must not be used.
bool date_time_of(ScriptVM* vm, const ScriptValue& value, double* time)
{
    if (value.tag != TagHostObject || !value.u.h->instance || !value_is_instance_of(value, vm, "Date")) return false;
    *time = *(const double*)value.u.h->instance;
    return true;
}

// Copies by length, so NULs inside the text survive, and an empty string becomes a real
// zero-length BSTR. A null return therefore means the allocation failed. The caller owns the
// result.
BSTR new_bstr(const ScriptString* s)
{
    return SysAllocStringLen(s->length ? (const OLECHAR*)s->text : L"", s->length);
}

BSTR bstr_of_value(ScriptVM* vm, const ScriptValue& value)
{
    ScriptValue text;
    value_to_string(vm, value, &text);
    return new_bstr(text.u.s);
}

// Destroys a SAFEARRAY under construction when a conversion unwinds.
struct SafeArrayGuard {
    SAFEARRAY* array;
    // Destroying the array also frees the BSTRs or clears the VARIANTs already stored in it. A
    // null pointer means ownership has moved on.
    ~SafeArrayGuard() {
        if (array) SafeArrayDestroy(array);
    }
};

// Expects out to be initialised already, since the early return leaves it untouched. The element
// at index 0 alone picks the element type: ["a", 5] becomes an array of BSTRs with 5 turned into
// text, while [5, "a"] becomes an array of VARIANTs.
void array_to_variant(ScriptVM* vm, const ScriptValue& value, VARIANT* out)
{
    ULONG count = (ULONG)(value.u.a->length & 0xFFFFFFFFu);
    const ScriptValue* first = array_lookup(vm, value, 0);
    bool strings = first && first->tag == TagString;
    // The vector starts zeroed, so it can be destroyed at any point of the loop, and skipped slots
    // already hold valid empty elements.
    SafeArrayGuard guard{SafeArrayCreateVector(strings ? VT_BSTR : VT_VARIANT, 0, count)};
    if (!guard.array) return;  // VT_EMPTY
    for (ULONG i = 0; i < count; ++i) {
        const ScriptValue* cell = array_lookup(vm, value, i);
        if (!cell) continue;  // a null BSTR or VT_EMPTY
        if (strings) {
            // The text is complete before the slot is written; if the conversion unwinds, the slot
            // is still null and the guard can destroy the array.
            BSTR text = bstr_of_value(vm, *cell);
            ((BSTR*)guard.array->pvData)[i] = text;
        } else {
            // Needs no initialising here because ValueToVariant does it. The plain copy into the
            // slot moves ownership to the array, so element must not be cleared.
            VARIANT element;
            ValueToVariant(vm, *cell, &element);
            ((VARIANT*)guard.array->pvData)[i] = element;
        }
    }
    out->vt = VT_ARRAY | (strings ? VT_BSTR : VT_VARIANT);
    out->parray = guard.array;
    // Released last: from here out owns the array, and a guard still holding it would destroy it
    // on return.
    guard.array = nullptr;
}

void stream_to_variant(ScriptVM* vm, const ScriptValue& value, VARIANT* out)
{
    MemoryStream* stream = StringStream_StreamOf(vm, value);
    size_t length = stream ? GetStreamLength(stream) : 0;
    // SafeArrayCreateVector takes a 32-bit element count, so a longer stream is refused, not cut
    // short.
    if (length == 0 || length > 0xFFFFFFFFu) return;  // VT_EMPTY
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, (ULONG)length);
    if (!bytes) return;
    StreamCopyBytes(vm, value, bytes->pvData, length);
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = bytes;
}

// Host objects of any other kind leave out as the VT_EMPTY set by ValueToVariant.
void host_to_variant(ScriptVM* vm, const ScriptValue& value, VARIANT* out)
{
    double time;
    if (value_is_instance_of(value, vm, "ActiveXObject")) {
        ActiveXObjectData* data = ActiveXObject_DataOf(vm, value);
        out->vt = VT_DISPATCH;
        out->pdispVal = data ? data->dispatch : nullptr;
        // The VARIANT holds its own reference, which VariantClear will release. An object without
        // a dispatch pointer goes out as a null VT_DISPATCH.
        if (out->pdispVal) out->pdispVal->AddRef();
    } else if (date_time_of(vm, value, &time)) {
        out->vt = VT_DATE;
        out->date = VariantDateFromTime(time);
    } else if (StringStream_StreamOf(vm, value)) {
        stream_to_variant(vm, value, out);
    }
}

// ---- VARIANT to value ---------------------------------------------------------------

void string_up_to_nul(ScriptVM* vm, ScriptValue* result, BSTR text)
{
    // By COM convention a null BSTR is equivalent to an empty string.
    if (!text) {
        set_text(vm, result, u"", 0);
        return;
    }
    // The BSTR's stored length is ignored: a five-character text with a NUL in third place arrives
    // as its first two characters. The opposite direction, new_bstr, keeps all five.
    set_text(vm, result, (const char16_t*)text, wcslen(text));
}

// A one-dimensional array of BSTRs or VARIANTs becomes a script array whose
// indexes are the SAFEARRAY's own; anything else crosses as raw bytes.
void safearray_to_value(ScriptVM* vm, ScriptValue* result, VARTYPE element_type, SAFEARRAY* array)
{
    if (!array) return;
    bool listed = SafeArrayGetDim(array) == 1 && (element_type == VT_BSTR || element_type == VT_VARIANT);
    void* data = nullptr;
    // The data pointer is valid only until SafeArrayUnaccessData, so both branches finish reading
    // before that call.
    if (FAILED(SafeArrayAccessData(array, &data))) return;
    if (listed) {
        LONG lower = array->rgsabound[0].lLbound;
        ULONG count = array->rgsabound[0].cElements;
        array_new(result, vm, 0);
        // Keeps the new array registered as a root while the elements are converted, since those
        // conversions can allocate script objects.
        TemporaryRoots roots(vm);
        roots.add(result);
        for (ULONG i = 0; i < count; ++i) {
            // Widened before the addition, because LONG plus ULONG would be unsigned and turn -1
            // into 4294967295. With a lower bound of -2 and five elements, the first two are
            // skipped and the rest land at 0, 1 and 2.
            int64_t index = (int64_t)lower + i;
            if (index < 0) continue;  // no script index below 0
            ScriptValue element = value_undefined();
            if (element_type == VT_BSTR) {
                BSTR text = ((BSTR*)data)[i];
                // A null BSTR leaves a hole in the script array, unlike a null BSTR converted on
                // its own, which gives an empty string.
                if (!text) continue;
                string_up_to_nul(vm, &element, text);
            } else {
                // Asking for VT_VARIANT means no type change, so each element keeps its own type
                // and nested arrays recurse. An element of an unhandled type is stored as
                // undefined.
                VariantToValue(vm, &element, VT_VARIANT, ((VARIANT*)data)[i]);
            }
            array_set_element(vm, *result, element, (uint64_t)index);
        }
        result->u.a->length = count;
    } else {
        // Total bytes are the element size times every dimension: 4-byte elements in a 3 by 4
        // array give 4, 12, then 48. Checking the limit after each step keeps the next 32-bit
        // factor from overflowing 64 bits. A zero ends the loop and yields no bytes.
        uint64_t size = SafeArrayGetElemsize(array);
        for (UINT d = 0; d < array->cDims && size; ++d) {
            size *= array->rgsabound[d].cElements;
            if (size > 0x7FFFFFFFu) size = 0;  // no such array fits the address space
        }
        StreamFromBytes(vm, result, data, (size_t)size);
    }
    SafeArrayUnaccessData(array);
}

// Tries IDispatch first, then an enumerator, which reaches the script as an integer. An object
// offering neither leaves result undefined but still counts as converted.
int unknown_to_value(ScriptVM* vm, ScriptValue* result, IUnknown* unknown)
{
    if (!unknown) return 1;
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(unknown->QueryInterface(IID_IDispatch, (void**)&dispatch)) && dispatch) {
        // The reference gained from QueryInterface goes along with the pointer, so it is not
        // released here.
        WrapDispatch(vm, dispatch, result);
        return 1;
    }
    IEnumVARIANT* enumerator = nullptr;
    if (SUCCEEDED(unknown->QueryInterface(IID_IEnumVARIANT, (void**)&enumerator)) && enumerator)
        *result = value_int(HandOutEnumerator(enumerator));
    return 1;
}

// Relies on VariantToValue having set result to undefined, because several paths return without
// writing it. Zero means the type is not handled or a by-reference pointer is null.
int convert_variant(ScriptVM* vm, ScriptValue* result, const VARIANT& v)
{
    VARTYPE type = v.vt;
    // Tested before the switch because VT_ARRAY is a flag combined with the element type: 0x2008
    // is masked to 8, VT_BSTR.
    if (type & VT_ARRAY) {
        SAFEARRAY* array = (type & VT_BYREF) ? (v.pparray ? *v.pparray : nullptr) : v.parray;
        safearray_to_value(vm, result, type & VT_TYPEMASK, array);
        return 1;
    }
    switch (type) {
    case VT_I2: *result = value_int(v.iVal); return 1;
    case VT_I4: *result = value_int(v.lVal); return 1;
    case VT_ERROR: *result = value_int(v.scode); return 1;
    case VT_UI1: *result = value_int(v.bVal); return 1;
    case VT_R4: *result = value_double(v.fltVal); return 1;
    case VT_R8: *result = value_double(v.dblVal); return 1;
    case VT_CY: {
        double d = 0;
        // Currency is a 64-bit integer scaled by 10,000, so a stored 15000 becomes 1.5.
        VarR8FromCy(v.cyVal, &d);
        *result = value_double(d);
        return 1;
    }
    case VT_DECIMAL: {
        double d = 0;
        VarR8FromDec(const_cast<DECIMAL*>(&v.decVal), &d);
        *result = value_double(d);
        return 1;
    }
    case VT_DATE: *result = value_double(TimeFromVariantDate(v.date)); return 1;
    case VT_BSTR: string_up_to_nul(vm, result, v.bstrVal); return 1;
    case VT_BOOL: *result = value_bool(v.boolVal != 0); return 1;
    case VT_DISPATCH:
        if (v.pdispVal) {
            // The VARIANT keeps its own reference and its owner will release that one, so the
            // wrapper needs another.
            v.pdispVal->AddRef();
            WrapDispatch(vm, v.pdispVal, result);
        }
        return 1;
    case VT_UNKNOWN: return unknown_to_value(vm, result, v.punkVal);
    case VT_BYREF | VT_I4:
        if (!v.plVal) return 0;
        *result = value_int(*v.plVal);
        return 1;
    // Here a null pointer gives an empty string and success, whereas the other by-reference cases
    // report 0.
    case VT_BYREF | VT_BSTR: string_up_to_nul(vm, result, v.pbstrVal ? *v.pbstrVal : nullptr); return 1;
    case VT_BYREF | VT_BOOL:
        if (!v.pboolVal) return 0;
        *result = value_bool(*v.pboolVal != 0);
        return 1;
    case VT_BYREF | VT_VARIANT:
        if (!v.pvarVal) return 0;
        return VariantToValue(vm, result, VT_VARIANT, *v.pvarVal);
    // VT_NULL and VT_EMPTY end here too: the script sees undefined and the caller gets 0.
    default: return 0;
    }
}

// The value's number: an integer or a double; false for NaN.
bool number_of(ScriptVM* vm, const ScriptValue& value, ScriptValue* number)
{
    value_to_number(vm, value, number);
    return number->tag == TagInteger || number->tag == TagDouble;
}

// Call only after number_of has returned true; any tag other than integer is read as a double.
int64_t integer_of(const ScriptValue& number)
{
    return number.tag == TagInteger ? number.u.i : double_to_int64(number.u.d);
}
double double_of(const ScriptValue& number)
{
    return number.tag == TagInteger ? (double)number.u.i : number.u.d;
}

}  // namespace

// Overwrites out without clearing it, so raw memory is fine but a VARIANT that owns something must
// be cleared first. The caller later clears the result.
void ValueToVariant(ScriptVM* vm, const ScriptValue& value, VARIANT* out)
{
    VariantInit(out);
    switch (value.tag) {
    // Undefined crosses as VT_NULL, while tags with no case of their own cross as VT_EMPTY.
    case TagUndefined: out->vt = VT_NULL; return;
    case TagInteger:
        out->vt = VT_I4;
        // Keeps the low 32 bits, so 4294967295 goes out as -1.
        out->lVal = (LONG)(uint32_t)value.u.i;
        return;
    case TagString:
        out->bstrVal = new_bstr(value.u.s);
        // The type is set only once the BSTR exists; a failed allocation leaves VT_EMPTY.
        if (out->bstrVal) out->vt = VT_BSTR;
        return;
    case TagDouble:
        out->vt = VT_R8;
        out->dblVal = value.u.d;
        return;
    case TagArray: array_to_variant(vm, value, out); return;
    case TagHostObject: host_to_variant(vm, value, out); return;
    default: return;  // VT_EMPTY
    }
}

// Sets result on every path; a wanted type of VT_EMPTY gives undefined and 0.
int VariantToValue(ScriptVM* vm, ScriptValue* result, VARTYPE wanted, const VARIANT& value)
{
    *result = value_undefined();
    if (wanted == VT_EMPTY) return 0;
    // The change goes into a copy: the caller's VARIANT keeps what it owns.
    VARIANT changed;
    VariantInit(&changed);
    const VARIANT* source = &value;
    // With VT_BSTR wanted, a VT_I4 of 42 is changed to the text "42" and converted from there. If
    // the change fails, the original is converted by its own type.
    if (wanted != VT_VARIANT && wanted != value.vt &&
        SUCCEEDED(VariantChangeType(&changed, const_cast<VARIANT*>(&value), 0, wanted)))
        source = &changed;
    int converted = convert_variant(vm, result, *source);
    // Must follow the conversion, as source may point at changed.
    VariantClear(&changed);
    return converted;
}

// Writes through the pointer inside target and leaves its type alone. A value that cannot become
// the expected type leaves the old content in place.
void StoreValueByRef(ScriptVM* vm, const ScriptValue& value, VARIANT* target)
{
    if (!(target->vt & VT_BYREF) || !target->byref) return;
    ScriptValue number;
    switch (target->vt & ~VT_BYREF) {
    case VT_I1:
        // Narrowing keeps the low bits: 300 is stored as 44 here, and 70000 as 4464 in the VT_I2
        // case.
        if (number_of(vm, value, &number)) *target->pcVal = (CHAR)integer_of(number);
        return;
    case VT_I2:
        if (number_of(vm, value, &number)) *target->piVal = (SHORT)integer_of(number);
        return;
    case VT_I4:
        if (number_of(vm, value, &number)) *target->plVal = (LONG)integer_of(number);
        return;
    case VT_ERROR:
        if (number_of(vm, value, &number)) *target->pscode = (SCODE)integer_of(number);
        return;
    case VT_R4:
        if (number_of(vm, value, &number)) *target->pfltVal = (FLOAT)double_of(number);
        return;
    case VT_R8:
        if (number_of(vm, value, &number)) *target->pdblVal = double_of(number);
        return;
    case VT_CY:
        if (!number_of(vm, value, &number)) return;
        if (number.tag == TagInteger) VarCyFromI4((LONG)number.u.i, target->pcyVal);
        else VarCyFromR8(number.u.d, target->pcyVal);
        return;
    case VT_DATE: {
        double time;
        // Only a Date object is accepted; a plain number leaves the target unchanged.
        if (date_time_of(vm, value, &time)) *target->pdate = VariantDateFromTime(time);
        return;
    }
    case VT_BSTR: {
        // The new text is made before the old is freed, so a conversion that unwinds leaves the
        // target with a valid string.
        BSTR text = bstr_of_value(vm, value);
        SysFreeString(*target->pbstrVal);
        *target->pbstrVal = text;
        return;
    }
    case VT_DISPATCH: {
        ActiveXObjectData* data = ActiveXObject_DataOf(vm, value);
        IDispatch* dispatch = nullptr;
        // The reference gained here becomes the target's. Taking it before releasing the old one
        // keeps the object alive when both are the same.
        if (!data || !data->dispatch || FAILED(data->dispatch->QueryInterface(IID_IDispatch, (void**)&dispatch)))
            return;
        if (*target->ppdispVal) (*target->ppdispVal)->Release();
        *target->ppdispVal = dispatch;
        return;
    }
    // VARIANT_TRUE is -1, not 1, so a C++ bool must not be stored directly.
    case VT_BOOL: *target->pboolVal = value_to_boolean(vm, value) ? VARIANT_TRUE : VARIANT_FALSE; return;
    case VT_VARIANT: {
        VARIANT filled;
        // Built completely before the old content is cleared. The copy then hands ownership to the
        // target, so filled is not cleared.
        ValueToVariant(vm, value, &filled);
        VariantClear(target->pvarVal);
        *target->pvarVal = filled;
        return;
    }
    default: return;
    }
}
