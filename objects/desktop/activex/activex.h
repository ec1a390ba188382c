// COM automation for host classes: script values to and from VARIANTs, and
// IDispatch objects as ActiveXObject values.
#pragma once

#include <oaidl.h>

#include <vector>

#include "engine/vm/value.h"

class ScriptEventSink;
class ScriptPropertyNotifySink;

// The instance data of an ActiveXObject.
struct ActiveXObjectData {
    std::vector<IID> source_iids;  // handed to the event sink at attach time
    ScriptEventSink* event_sink;   // present on every instance with a dispatch
    ScriptPropertyNotifySink* notify_sink;  // while EnablePropertyNotify is true
    IDispatch* dispatch;           // one owned reference
};

// out := the VARIANT for the value by the untyped rule. The VARIANT owns
// what it holds (a dispatch gets a reference of its own): VariantClear it.
void ValueToVariant(ScriptVM* vm, const ScriptValue& value, VARIANT* out);

// result := the value of the VARIANT, changed to `wanted` first when that
// type differs and the change succeeds (VT_VARIANT: the VARIANT's own
// type). The VARIANT stays as it is. Answers 0 when nothing was converted
// (wanted VT_EMPTY, or a type without a script form), else 1.
int VariantToValue(ScriptVM* vm, ScriptValue* result, VARTYPE wanted, const VARIANT& value);

// Writes the value through the reference of a VT_BYREF VARIANT (event
// out-parameters); other types are left alone.
void StoreValueByRef(ScriptVM* vm, const ScriptValue& value, VARIANT* target);

// result := a new ActiveXObject over the dispatch, whose reference it takes
// over; null for a null dispatch.
void WrapDispatch(ScriptVM* vm, IDispatch* dispatch, ScriptValue* result);

// Stores the dispatch (taking over its reference) in a fresh block, finds
// its source interfaces and connects a new event sink to it.
void AttachDispatch(ScriptVM* vm, ActiveXObjectData* data, IDispatch* dispatch);

// The instance data of an ActiveXObject value (null for any other value and
// for the class object itself).
ActiveXObjectData* ActiveXObject_DataOf(ScriptVM* vm, const ScriptValue& value);
