// Conversions between value types, typeof and the class test.
#pragma once

#include "engine/vm/value.h"

enum { kHintString = 4, kHintNumber = 0 };

void value_to_string(ScriptVM* vm, const ScriptValue& value, ScriptValue* out);
void value_to_number(ScriptVM* vm, const ScriptValue& value, ScriptValue* out);
int32_t value_to_int32(ScriptVM* vm, const ScriptValue& value);
int64_t value_to_int64(ScriptVM* vm, const ScriptValue& value);
int64_t value_as_int64(ScriptVM* vm, const ScriptValue& value);
int value_to_boolean(ScriptVM* vm, const ScriptValue& value);
void value_to_primitive(ScriptVM* vm, const ScriptValue& value, ScriptValue* out, int hint);
void value_to_object(ScriptVM* vm, const ScriptValue& value, ScriptValue* out);
// 1 when the value is a host object of the class registered under that name.
int value_is_instance_of(const ScriptValue& value, ScriptVM* vm, const char* class_name);
// typeof as a static string.
void value_typeof(ScriptVM* vm, const ScriptValue& value, ScriptValue* out);

// A string value from its text: ToNumber's rules for strings.
void string_to_number(const char16_t* text, uint32_t length, ScriptValue* out);
// Truncation of a double to 64 bits as the x86 converter does it: values out
// of range (and NaN) give the most negative integer; no undefined behaviour.
int64_t double_to_int64(double d);
// The text the engine gives numbers and booleans without the core library.
void value_format_primitive(ScriptVM* vm, const ScriptValue& value, ScriptValue* out);
// A static string of ASCII text kept for the interpreter's lifetime.
void value_static_ascii(ScriptVM* vm, ScriptValue* out, const char16_t* text);
