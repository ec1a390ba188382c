// The COM sinks through which an object's events reach script functions:
// ScriptEventSink answers the object's source interfaces and calls the
// handler assigned to each event; ScriptPropertyNotifySink calls the
// property-change handlers of an ActiveXObject.
#pragma once

#include <ocidl.h>

#include <unordered_map>
#include <vector>

#include "engine/vm/value.h"
#include "objects/desktop/activex/com_rules.h"
#include "objects/desktop/script_handler.h"

class ScriptEventSink : public IDispatch {
public:
    ScriptEventSink() = default;  // one reference, the creator's

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* bad_argument) override;

    // The interfaces it answers and connects to (taken over), and the
    // interpreter whose functions it calls.
    virtual void Init(std::vector<IID> source_iids, ScriptVM* vm);
    virtual void SetHandler(DISPID id, const ScriptValue& handler, const OutParamList& out_params);
    virtual void SetScriptObject(const ScriptValue& object);
    virtual void Advise(IDispatch* source);
    virtual void Unadvise(IDispatch* source);

    // Forgets the handlers and the script object (their owner is going), so
    // an event that still arrives calls nothing.
    void DropScriptValues();

private:
    virtual ~ScriptEventSink() = default;
    ScriptVM* vm_ = nullptr;
    EventHandlerTable handlers_;
    std::unordered_map<int32_t, HandlerCell> held_;  // holds each DISPID's handler while the sink serves its object
    std::vector<IID> source_iids_;
    std::vector<DWORD> cookies_;  // 0: not connected
    LONG references_ = 1;
    ScriptValue script_object_ = value_null();
};

class ScriptPropertyNotifySink : public IPropertyNotifySink {
public:
    ScriptPropertyNotifySink() = default;  // one reference, the creator's

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP OnChanged(DISPID id) override;
    STDMETHODIMP OnRequestEdit(DISPID id) override;

    virtual void SetContext(ScriptVM* vm);
    virtual void SetOnChanged(const ScriptValue& handler);
    virtual void SetOnRequestEdit(const ScriptValue& handler);
    virtual void Advise(IDispatch* source);
    virtual void Unadvise(IDispatch* source);

    void DropScriptValues();

private:
    virtual ~ScriptPropertyNotifySink() = default;
    // Calls the handler with the property's name (answer := its result);
    // false without a function handler.
    bool CallHandler(const ScriptValue& handler, DISPID id, ScriptValue* answer);
    ScriptVM* vm_ = nullptr;
    IDispatch* source_ = nullptr;  // not owned: the object this sink is connected to
    DWORD cookie_ = 0;
    LONG references_ = 1;
    HandlerCell on_changed_;
    HandlerCell on_request_edit_;
};
