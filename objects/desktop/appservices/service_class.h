// The shape the application's four service classes share: static classes
// whose call and new answer the class object of their global, a member
// table, and script handlers kept alive as root nodes of the interpreter
// that registered the class. Windows only.
#pragma once

#include <functional>
#include <vector>

#include "engine/vm/class.h"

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

// The script functions one process-wide object calls, owned by one
// interpreter at a time.
class HandlerCells {
public:
    explicit HandlerCells(int count) : nodes_(size_t(count), nullptr) {}
    // A new registration: every cell emptied, owned by vm from now on.
    void Reset(ScriptVM* vm);
    // The interpreter is ending: when it owns the cells, they are emptied.
    void Release(ScriptVM* vm);
    // A function is stored; another value clears the cell when clear_others,
    // else changes nothing. Only the owning interpreter stores.
    void Store(ScriptVM* vm, int index, const ScriptValue& value, bool clear_others);
    // The function of a cell, or undefined.
    ScriptValue Get(int index) const;
    ScriptVM* vm() const { return vm_; }

private:
    std::vector<RootNode*> nodes_;
    ScriptVM* vm_ = nullptr;
};

// Calls handler with the value of `global` as this, the arguments that
// make() fills in (up to 2; it answers their count) made inside a host
// entry. False when the call did not complete; its result is then undefined.
bool CallServiceHandler(ScriptVM* vm, const char* global, const ScriptValue& handler,
                        const std::function<int(ScriptValue* args)>& make, ScriptValue* result);
