// The shape the application's four service classes share: static classes
// whose call and new answer the class object of their global, a member
// table, and script handlers kept alive as root nodes of the interpreter
// that registered the class. Windows only.
#pragma once

#include "engine/vm/class.h"
#include "objects/desktop/script_handler.h"

constexpr int kServiceMaxMembers = 32;

// Class data: the member atoms first (class_member_index reads them).
struct ServiceClassData {
    uint32_t atoms[kServiceMaxMembers];
    const char* global;
    ScriptVM* vm;
    void (*on_end)(ScriptVM* vm);  // the interpreter is ending
};

// Defines the class, binds it to `global` and answers it; method and
// property procedures are the caller's.
ClassDescriptor* ServiceClass_Define(ScriptVM* vm, const char* global, const char* const* names, int count,
                                     void (*on_end)(ScriptVM* vm));

// Calls handler with the value of `global` as this and the arguments that
// build adds. False when the call did not complete; *result (when given) is
// then undefined.
bool CallServiceHandler(ScriptVM* vm, const char* global, const ScriptValue& handler, HandlerBuild build = {},
                        ScriptValue* result = nullptr);
