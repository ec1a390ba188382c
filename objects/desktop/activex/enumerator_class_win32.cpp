// The Enumerator class: walks a COM collection through the IEnumVARIANT its
// _NewEnum member gives.
#include <windows.h>
#include <oleauto.h>

#include <memory>

#include "com_ptr.h"
#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/activex/activex.h"
#include "objects/desktop/activex/activex_classes.h"
#include "objects/desktop/activex/com_invoke_win32.h"
#include "objects/desktop/activex/com_pointer_win32.h"

namespace {

// The order must match kMemberNames, because class_member_index turns an atom into one of these
// values.
enum EnumeratorMember { MEMBER_AT_END, MEMBER_ITEM, MEMBER_MOVE_FIRST, MEMBER_MOVE_NEXT, MEMBER_COUNT };
const char* const kMemberNames[MEMBER_COUNT] = {"atEnd", "item", "moveFirst", "moveNext"};

// atEnd compares count with position and does not ask the COM enumerator. The struct owns one
// reference to the enumerator, released in Enumerator_delete.
struct EnumeratorData {
    int32_t count;     // the collection's Count when the enumerator was made
    int32_t position;  // moveNext calls since the last moveFirst
    IEnumVARIANT* enumerator;
};

// Invokes a member found in the collection's type information without
// arguments; false when it is not there.
bool invoke_member(ScriptVM* vm, IDispatch* dispatch, const TypeMember& member, ScriptValue* result)
{
    // Cell 0 of an argument array holds the argument count, so a single zero means a call without
    // arguments.
    ScriptValue none[1] = {value_int(0)};
    InvokeFuncDesc(vm, dispatch, member, none, result);
    return true;
}

// Leaves result null on each early return: no argument, no COM object, a missing member, or a
// value of the wrong type. The script sees null and not an error in these cases.
void Enumerator_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    if (proc_arg_count(args) < 1) return;
    ActiveXObjectData* collection = ActiveXObject_DataOf(vm, args[1]);
    if (!collection || !collection->dispatch) return;
    IDispatch* dispatch = collection->dispatch;
    TypeMember new_enum, count;
    // Asking for INVOKE_FUNC rules out dispatch variables, so what is found is a function, as
    // InvokeFuncDesc requires. A Count declared as a property can still be bound by the retry with
    // kind 0.
    if (!FindTypeMember(dispatch, u"_NewEnum", INVOKE_FUNC, &new_enum) ||
        !FindTypeMember(dispatch, u"Count", INVOKE_FUNC, &count))
        return;
    ScriptValue enumerator_value, count_value;
    // Must be open before _NewEnum is invoked: if a later step returns early, an enumerator still
    // in the table is released when this scope ends.
    HandOffScope hand_off;
    invoke_member(vm, dispatch, new_enum, &enumerator_value);
    // Only an enumerator the conversion handed out: any other integer may
    // name anything.
    if (enumerator_value.tag != TagInteger) return;
    // Taking the enumerator out of the table moves its reference to the ComPtr, so the end of
    // hand_off no longer touches it.
    auto enumerator = classlib::ComPtr<IEnumVARIANT>::Adopt(TakeHandedOutEnumerator(enumerator_value.u.i));
    if (!enumerator) return;
    invoke_member(vm, dispatch, count, &count_value);
    if (count_value.tag != TagInteger) return;
    std::unique_ptr<EnumeratorData> data(new (std::nothrow) EnumeratorData{(int32_t)count_value.u.i, 0, nullptr});
    if (!data) vm_raise_out_of_memory(vm);
    // A borrowed pointer for now. The ComPtr and the unique_ptr keep ownership until class_bind
    // has returned, so an exception there frees both.
    data->enumerator = enumerator.Get();
    class_bind(vm, result, cls, data.get());
    // The instance owns both from here: its delete procedure releases them.
    data.release();
    enumerator.Detach();
}

void Enumerator_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    Enumerator_construct(vm, cls, args, result);
}

void Enumerator_delete(ClassDescriptor*, void* instance)
{
    EnumeratorData* data = (EnumeratorData*)instance;
    if (!data) return;
    if (data->enumerator) data->enumerator->Release();
    delete data;
}

void fetch_item(ScriptVM* vm, EnumeratorData* data, ScriptValue* result)
{
    *result = value_undefined();
    VARIANT element;
    VariantInit(&element);
    ULONG fetched = 0;
    if (data->enumerator->Next(1, &element, &fetched) != S_OK || fetched != 1) {
        VariantClear(&element);
        return;
    }
    // The destructor clears the element even when VariantToValue leaves by an exception.
    struct Clear {
        VARIANT* v;
        ~Clear() { VariantClear(v); }
    } clear{&element};
    // Next has filled a complete VARIANT, so the declared type is VT_VARIANT and the element's own
    // tag decides the conversion.
    VariantToValue(vm, result, VT_VARIANT, element);
}

int Enumerator_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                      ScriptValue*)
{
    // Answered before the instance check, so the text is available without instance data. A return
    // of 1 means the atom was handled, 0 that it was not.
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object Enumerator]");
        return 1;
    }
    EnumeratorData* data = (EnumeratorData*)instance;
    if (!data) return 0;
    switch (class_member_index(cls, atom, MEMBER_COUNT)) {
    case MEMBER_AT_END: *result = value_bool(data->position >= data->count); return 1;
    case MEMBER_ITEM: fetch_item(vm, data, result); return 1;
    case MEMBER_MOVE_FIRST:
        *result = value_undefined();
        // The counter goes back to 0 only if the COM enumerator did; after a failed Reset it keeps
        // its value.
        if (SUCCEEDED(data->enumerator->Reset())) data->position = 0;
        return 1;
    case MEMBER_MOVE_NEXT:
        *result = value_undefined();
        data->position++;
        return 1;
    default: return 0;
    }
}

}  // namespace

void Enumerator_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, MEMBER_COUNT);
    cls->call = Enumerator_call;
    cls->method = Enumerator_method;
    cls->property = vm_default_property;
    cls->construct = Enumerator_construct;
    cls->destroy = Enumerator_delete;
    class_bind_global(vm, cls, "Enumerator");
}
