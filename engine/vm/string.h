// String values and text conversion helpers.
#pragma once

#include "engine/vm/value.h"

// out := a non-static string of n code units in a new heap block; the text is
// copied when given (else the caller fills it); n = 0 gives a null text.
void string_make_copy(ScriptValue* out, uint32_t n, ScriptVM* vm, const char16_t* text);
// out := a non-static string of n code units whose text is the given heap
// block (null when n is 0), which the string now owns.
void string_adopt_text(ScriptValue* out, ScriptVM* vm, char16_t* text, uint32_t n);
// out := a static string pointing at text that outlives the interpreter.
void string_make_static(ScriptValue* out, ScriptVM* vm, const char16_t* text, uint32_t n);
// out := string converted from n ANSI bytes; empty input gives the empty string.
void string_from_ansi(ScriptVM* vm, ScriptValue* out, const char* bytes, size_t n);
// The same, answering null instead of raising when memory is exhausted.
ScriptString* string_try_from_ansi(ScriptVM* vm, const char* bytes, size_t n);
// out := string from UTF-8-free ASCII/ANSI C text (convenience for literals).
void string_from_cstr(ScriptVM* vm, ScriptValue* out, const char* text);
// New NUL-terminated ANSI text of the string; free with vm_free.
char* string_to_ansi(ScriptVM* vm, const ScriptValue& value);
// New NUL-terminated UTF-16 copy; free with vm_free.
char16_t* string_to_wide(const ScriptValue& value, ScriptVM* vm);
// New NUL-terminated ANSI copy of a NUL-terminated UTF-16 text; free with vm_free.
char* string_wide_to_ansi(ScriptVM* vm, const char16_t* text);

// Code-unit order: negative, 0 or positive.
int string_compare(const ScriptString* a, const ScriptString* b);
bool string_equal(const ScriptString* a, const ScriptString* b);
// Concatenation into a new non-static string.
void string_concat(ScriptVM* vm, ScriptValue* out, const ScriptString* a, const ScriptString* b);
// Compares with ASCII text (tests and class code).
bool string_equals_ascii(const ScriptValue& value, const char* text);
