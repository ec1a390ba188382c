// Late-bound calls on an IDispatch: members found through the object's type
// information (typed argument lists) or by name (untyped), and the report
// of failed calls.
#pragma once

#include <oaidl.h>

#include <string>

#include "engine/vm/value.h"

// A member bound through ITypeComp: a function or a dispatch variable.
class TypeMember {
public:
    TypeMember() = default;
    ~TypeMember();
    TypeMember(const TypeMember&) = delete;
    TypeMember& operator=(const TypeMember&) = delete;

    const FUNCDESC* function() const { return kind_ == DESCKIND_FUNCDESC ? bound_.lpfuncdesc : nullptr; }
    const VARDESC* variable() const { return kind_ == DESCKIND_VARDESC ? bound_.lpvardesc : nullptr; }
    ITypeInfo* info() const { return info_; }
    bool found() const { return function() || variable(); }

private:
    friend bool FindTypeMember(IDispatch* dispatch, const std::u16string& name, int kind, TypeMember* member);
    void Release();
    ITypeInfo* info_ = nullptr;
    DESCKIND kind_ = DESCKIND_NONE;
    BINDPTR bound_{};
};

// Binds the name with the asked invoke kind (retried with kind 0 when the
// bind fails). A variable counts only when it is a dispatch variable and
// the asked kind is property-get or property-put.
bool FindTypeMember(IDispatch* dispatch, const std::u16string& name, int kind, TypeMember* member);

// Invokes a bound function with the script's ProcArgs converted by the
// parameters' declared types; result := its value (undefined on failure).
void InvokeFuncDesc(ScriptVM* vm, IDispatch* dispatch, const TypeMember& member, ScriptValue* args,
                    ScriptValue* result);
// Gets (put false) or puts (put true, args[1] the value) a dispatch variable.
void InvokeVarDesc(ScriptVM* vm, IDispatch* dispatch, const TypeMember& member, bool put, ScriptValue* args,
                   ScriptValue* result);
// Invokes by name with untyped arguments; false when the name is unknown or
// the call fails.
bool InvokeByName(ScriptVM* vm, IDispatch* dispatch, const char* name, WORD kind, ScriptValue* args,
                  ScriptValue* result);

// The system's text for the HRESULT in the interpreter's message buffer;
// false (and an empty buffer) when the system has none.
bool PutSystemMessage(ScriptVM* vm, HRESULT code);

// The name's UTF-16 form (ANSI code page).
std::u16string WideName(const char* ansi);
