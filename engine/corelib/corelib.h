// Registration of the core library's classes and global functions.
#pragma once

#include "engine/vm/vm.h"

// NaN, Infinity and the global functions parseInt ... trace.
void GlobalFunctions_Register(ScriptVM* vm);
// Math (static class, seeds the shared generator with the current time).
void Math_Register(ScriptVM* vm);
// Date (takes the local offset from the date environment, see date_class.h).
void Date_Register(ScriptVM* vm);
// The four URI global functions; the application's registrar and the
// script runner both call this.
void UriGlobals_Register(ScriptVM* vm);
// Their call procedures, for registrars that bind them among other globals.
void decodeURI_call(ScriptVM* vm, ClassDescriptor* cls, void* instance, ScriptValue* result, ScriptValue* args);
void encodeURI_call(ScriptVM* vm, ClassDescriptor* cls, void* instance, ScriptValue* result, ScriptValue* args);
void decodeURIComponent_call(ScriptVM* vm, ClassDescriptor* cls, void* instance, ScriptValue* result,
                             ScriptValue* args);
void encodeURIComponent_call(ScriptVM* vm, ClassDescriptor* cls, void* instance, ScriptValue* result,
                             ScriptValue* args);

// RegExp (also installs the image loader's regular-expression hook).
void RegExp_Register(ScriptVM* vm);
// The core classes with a per-type slot.
void Array_Register(ScriptVM* vm);
void Boolean_Register(ScriptVM* vm);
void Function_Register(ScriptVM* vm);
void Number_Register(ScriptVM* vm);
void String_Register(ScriptVM* vm);
void Object_Register(ScriptVM* vm);

// The registration list of the core library, in the engine's fixed order.
ClassRegistrarList corelib_registrars();
