// The RegExp class and the String pattern methods that take a RegExp.
#pragma once

#include <cstdint>

#include "engine/corelib/regex_adapter.h"
#include "engine/vm/class.h"

// Instance data of one RegExp object.
struct RegExpData {
    char16_t* pattern;  // NUL-terminated copy (vm_malloc)
    uint32_t pattern_length;
    uint32_t flags;     // RegexpFlag bits
    Regex* compiled;
    uint32_t last_index;
    // Method calls in progress. A release (`delete`) during one, from a
    // script that an argument conversion ran, only marks the data; the
    // last call to end frees it.
    uint32_t calls;
    bool released;
};

// Makes a RegExp instance of the pattern (an empty pattern means "^");
// a pattern that does not compile writes the error line to the trace and
// gives null. `cls` null: the registered RegExp class.
void regexp_new(ScriptVM* vm, const char16_t* pattern, uint32_t length, uint32_t flags, ClassDescriptor* cls,
                ScriptValue* out);

// 1 when the value is a RegExp host object (of the class registered as
// RegExp); *data is its instance data, null when it has none.
int regexp_instance(ScriptVM* vm, const ScriptValue& value, RegExpData** data);

// The String pattern methods with a RegExp argument; `regexp` is a RegExp
// instance (regexp_instance answered 1) and `text` a string.
void regexp_string_match(ScriptVM* vm, const ScriptValue& regexp, const ScriptValue& text, ScriptValue* result);
void regexp_string_search(ScriptVM* vm, const ScriptValue& regexp, const ScriptValue& text, ScriptValue* result);
void regexp_string_replace(ScriptVM* vm, const ScriptValue& regexp, const ScriptValue& text,
                           const ScriptValue& replacement, ScriptValue* result);
void regexp_string_split(ScriptVM* vm, const ScriptValue& regexp, const ScriptValue& text, uint32_t limit,
                         ScriptValue* result);

void RegExp_Register(ScriptVM* vm);
