/*
 * Connects COM event sources to script functions through two reference-counted sinks.
 * ScriptEventSink receives Invoke calls, looks up the handler by DISPID, converts the arguments
 * and writes out parameters back. ScriptPropertyNotifySink passes property change notices and edit
 * requests to one handler each. Set the interpreter first, through Init or SetContext, then the
 * handlers. Advise connects a sink and Unadvise disconnects it, while DropScriptValues cuts the
 * link to the interpreter, after which a sink still referenced by its source runs no script.
 */
#include <windows.h>
#include <oleauto.h>

#include <cstdio>

#include "ansi_text.h"
#include "callback_guard.h"
#include "engine/vm/calls.h"
#include "engine/vm/error.h"
#include "engine/vm/object.h"
#include "engine/vm/string.h"
#include "objects/desktop/activex/activex.h"
#include "objects/desktop/activex/event_sinks_win32.h"

namespace {

// Runs script work from a COM callback: no script error and no C++
// exception goes back into the caller's frames.
template <class Work>
void run_from_com(ScriptVM* vm, const char* callback, Work&& work)
{
    // The interpreter is null once DropScriptValues has run, so a late event does nothing. An
    // event that arrives at the nesting limit is dropped, not queued.
    if (!vm || vm->nesting >= kVmMaxNesting) return;
    classlib::GuardCallback(callback, [&] {
        vm_host_entry(vm, false, true, [&] {
            work();
            return 1;
        });
    });
}

bool out_position(const OutParamList& list, size_t position)
{
    // Unused entries are -1; the sign test comes first because the cast would turn them into huge
    // positions.
    for (int8_t entry : list)
        if (entry >= 0 && (size_t)entry == position) return true;
    return false;
}

}  // namespace

// ---- ScriptEventSink ---------------------------------------------------------------------

STDMETHODIMP ScriptEventSink::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    bool answered = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch);
    // A source's event interface is a dispinterface, which has the IDispatch layout, so the same
    // pointer serves for each source id. Connection points commonly ask a sink for exactly that id
    // when it is advised.
    for (const IID& source : source_iids_) answered = answered || IsEqualIID(iid, source);
    if (!answered) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) ScriptEventSink::AddRef() { return (ULONG)InterlockedIncrement(&references_); }

STDMETHODIMP_(ULONG) ScriptEventSink::Release()
{
    // The count is kept in a local because the members are gone after delete this.
    LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return (ULONG)left;
}

STDMETHODIMP ScriptEventSink::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
STDMETHODIMP ScriptEventSink::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
STDMETHODIMP ScriptEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

STDMETHODIMP ScriptEventSink::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*)
{
    // The flags are compared as a whole: a property request, or a method flag combined with
    // another, gets S_FALSE and runs no handler.
    if (flags != DISPATCH_METHOD) return S_FALSE;
    AddRef();  // a handler may let go of the object that holds this sink
    run_from_com(vm_, "ScriptEventSink::Invoke", [&] {
        ScriptVM* vm = vm_;
        // For returns copies, so a handler can call SetHandler or clear the table without
        // disturbing this loop.
        for (const EventHandler& entry : handlers_.For(id)) {
            if (entry.handler.tag != TagFunction) continue;
            size_t n = params ? params->cArgs : 0;
            VARIANT* arguments = params ? params->rgvarg : nullptr;
            // Cell n - i holds reversed position i: the handler sees the
            // parameters in declaration order.
            std::vector<ScriptValue> cells(n + 1, value_undefined());
            TemporaryRoots roots(vm);
            for (ScriptValue& cell : cells) roots.add(&cell);
            ScriptValue handler = entry.handler, self = script_object_;
            roots.add(&handler);
            roots.add(&self);
            cells[0] = value_int((int64_t)n);
            // With three arguments, arguments[0] is the last one and goes to cells[3],
            // arguments[2] is the first and goes to cells[1], and cells[0] holds the count 3.
            for (size_t i = 0; i < n; ++i) {
                ScriptValue& cell = cells[n - i];
                VariantToValue(vm, &cell, VT_VARIANT, arguments[i]);
                // Scripts cannot assign to a caller's variable, so an out parameter arrives as an
                // object whose "value" property holds the incoming value. The handler changes that
                // property to give a result.
                if (out_position(entry.out_params, i)) {
                    ScriptObject* box = object_new(vm);
                    ScriptValue boxed = value_object(box);
                    roots.add(&boxed);
                    object_put_property(vm, box, atom_intern(vm, "value"), cell);
                    cell = boxed;
                }
            }
            vm_call_value(vm, &self, handler, (uint32_t)(n + 1), cells.data());
            for (int8_t position : entry.out_params) {
                // The out list comes from the declaration, but the source may pass fewer
                // arguments, so each position is checked against the actual count.
                if (position < 0 || (size_t)position >= n) continue;
                const ScriptValue& cell = cells[n - (size_t)position];
                // A cell that no longer holds an object has no "value" to read, and the caller's
                // variable stays as it was.
                if (cell.tag != TagObject) continue;
                ScriptValue value = value_undefined();
                object_get_property(vm, cell.u.o, atom_intern(vm, "value"), &value);
                StoreValueByRef(vm, value, &arguments[position]);
            }
        }
    });
    Release();
    // The handler's return value is not passed on: the source gets an empty VARIANT and S_OK, even
    // when the script failed.
    if (result) VariantInit(result);
    return S_OK;
}

void ScriptEventSink::Init(std::vector<IID> source_iids, ScriptVM* vm)
{
    source_iids_ = std::move(source_iids);
    // cookies_ runs parallel to source_iids_; 0 means not connected on that interface.
    cookies_.assign(source_iids_.size(), 0);
    vm_ = vm;
}

void ScriptEventSink::SetHandler(DISPID id, const ScriptValue& handler, const OutParamList& out_params)
{
    if (!vm_) return;
    // held_ and handlers_ are written together under the same DISPID, and DropScriptValues clears
    // both. Invoke reads only handlers_. Before Init there is no interpreter and the call is
    // ignored.
    held_[id].Set(vm_, handler);
    handlers_.Set(id, handler, out_params);
}

// This value becomes the "this" of the handlers that Invoke calls.
void ScriptEventSink::SetScriptObject(const ScriptValue& object) { script_object_ = object; }

void ScriptEventSink::Advise(IDispatch* source)
{
    IConnectionPointContainer* container = nullptr;
    if (FAILED(source->QueryInterface(IID_IConnectionPointContainer, (void**)&container)) || !container) return;
    for (size_t i = 0; i < source_iids_.size(); ++i) {
        IConnectionPoint* point = nullptr;
        // A source need not offer every listed interface; the ones it lacks are skipped and keep
        // cookie 0.
        if (FAILED(container->FindConnectionPoint(source_iids_[i], &point)) || !point) continue;
        if (FAILED(point->Advise(static_cast<IDispatch*>(this), &cookies_[i]))) {
            // A point that takes one client only: its first client makes way.
            IEnumConnections* connections = nullptr;
            if (SUCCEEDED(point->EnumConnections(&connections)) && connections) {
                CONNECTDATA first{};
                ULONG fetched = 0;
                if (connections->Next(1, &first, &fetched) == S_OK && fetched == 1) {
                    // Next returned pUnk with a reference added for the caller. Only the cookie is
                    // needed to disconnect that client, so the reference goes back at once.
                    if (first.pUnk) first.pUnk->Release();
                    point->Unadvise(first.dwCookie);
                }
                connections->Release();
            }
            cookies_[i] = 0;
            // Tried once more only; if this fails too, the cookie is 0 and Unadvise passes over
            // this interface.
            if (FAILED(point->Advise(static_cast<IDispatch*>(this), &cookies_[i]))) cookies_[i] = 0;
        }
        point->Release();
    }
    container->Release();
}

void ScriptEventSink::Unadvise(IDispatch* source)
{
    IConnectionPointContainer* container = nullptr;
    if (FAILED(source->QueryInterface(IID_IConnectionPointContainer, (void**)&container)) || !container) return;
    for (size_t i = 0; i < source_iids_.size(); ++i) {
        if (!cookies_[i]) continue;
        IConnectionPoint* point = nullptr;
        if (SUCCEEDED(container->FindConnectionPoint(source_iids_[i], &point)) && point) {
            point->Unadvise(cookies_[i]);
            point->Release();
        }
        // Cleared even when the connection point was not found, so a second Unadvise does not use
        // an old cookie.
        cookies_[i] = 0;
    }
    container->Release();
}

// Does not disconnect from the source. A null vm_ makes later events return early in run_from_com
// and later SetHandler calls do nothing.
void ScriptEventSink::DropScriptValues()
{
    handlers_.Clear();
    held_.clear();
    script_object_ = value_null();
    vm_ = nullptr;
}

// ---- ScriptPropertyNotifySink ------------------------------------------------------------

STDMETHODIMP ScriptPropertyNotifySink::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IPropertyNotifySink)) return E_NOINTERFACE;
    *out = static_cast<IPropertyNotifySink*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) ScriptPropertyNotifySink::AddRef() { return (ULONG)InterlockedIncrement(&references_); }

STDMETHODIMP_(ULONG) ScriptPropertyNotifySink::Release()
{
    LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return (ULONG)left;
}

// Returns true when there was a handler to run, not when it succeeded: after a script error the
// result is still true and answer stays undefined.
bool ScriptPropertyNotifySink::CallHandler(const ScriptValue& handler, DISPID id, ScriptValue* answer)
{
    *answer = value_undefined();
    if (handler.tag != TagFunction || !vm_) return false;
    // The name from the source's type information, else the DISPID.
    std::string name;
    ITypeInfo* info = nullptr;
    // source_ is kept without a reference of its own, so the source must stay alive until Unadvise
    // sets it to null.
    if (source_ && SUCCEEDED(source_->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) && info) {
        BSTR found = nullptr;
        UINT count = 0;
        if (SUCCEEDED(info->GetNames(id, &found, 1, &count)) && count == 1 && found)
            name = classlib::WideToAnsi(found);
        // GetNames gives the string to the caller to free; SysFreeString accepts null, so the
        // failure path needs no test.
        SysFreeString(found);
        info->Release();
    }
    if (name.empty()) {
        char digits[16];
        // The longest value, -2147483648, takes 11 characters and the terminator, which fits in
        // 16.
        std::snprintf(digits, sizeof digits, "%d", (int)id);
        name = digits;
    }
    // The handler may drop the last outside reference to this sink; the extra one keeps it alive
    // until the call is over.
    AddRef();
    run_from_com(vm_, "ScriptPropertyNotifySink", [&] {
        ScriptValue callee = handler;
        // Same layout as in ScriptEventSink::Invoke: the count 1 in cell 0, then the member name,
        // filled in once its cell is rooted.
        ScriptValue args[2] = {value_int(1), value_undefined()};
        TemporaryRoots roots(vm_);
        roots.add(&callee);
        roots.add(&args[1]);
        string_from_ansi(vm_, &args[1], name.data(), name.size());
        if (vm_call_global(vm_, nullptr, &callee, 2, args)) *answer = vm_->result;
    });
    Release();
    return true;
}

STDMETHODIMP ScriptPropertyNotifySink::OnChanged(DISPID id)
{
    return classlib::GuardCallback("ScriptPropertyNotifySink::OnChanged", E_UNEXPECTED, [&] {
        ScriptValue ignored;
        CallHandler(on_changed_.Get(), id, &ignored);
        return S_OK;
    });
}

STDMETHODIMP ScriptPropertyNotifySink::OnRequestEdit(DISPID id)
{
    // A failure answers "allowed", as a sink without a handler does.
    return classlib::GuardCallback("ScriptPropertyNotifySink::OnRequestEdit", S_OK, [&] {
        ScriptValue answer;
        if (!CallHandler(on_request_edit_.Get(), id, &answer)) return S_OK;
        // Only true or a non-zero integer allows the edit. Any other answer, including the
        // undefined of a handler that returns nothing, gives S_FALSE, which refuses it.
        bool allowed = (answer.tag == TagBoolean && answer.u.b) || (answer.tag == TagInteger && answer.u.i != 0);
        return allowed ? S_OK : S_FALSE;
    });
}

void ScriptPropertyNotifySink::SetContext(ScriptVM* vm) { vm_ = vm; }
// Uses vm_, so SetContext has to come first; the same holds for SetOnRequestEdit.
void ScriptPropertyNotifySink::SetOnChanged(const ScriptValue& handler) { on_changed_.Set(vm_, handler); }
void ScriptPropertyNotifySink::SetOnRequestEdit(const ScriptValue& handler) { on_request_edit_.Set(vm_, handler); }

void ScriptPropertyNotifySink::Advise(IDispatch* source)
{
    source_ = source;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(source->QueryInterface(IID_IConnectionPointContainer, (void**)&container)) || !container) return;
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(container->FindConnectionPoint(IID_IPropertyNotifySink, &point)) && point) {
        // One interface, so one cookie. Unlike ScriptEventSink::Advise, a refusal is accepted and
        // no other client is displaced.
        if (FAILED(point->Advise(static_cast<IPropertyNotifySink*>(this), &cookie_))) cookie_ = 0;
        point->Release();
    }
    container->Release();
}

void ScriptPropertyNotifySink::Unadvise(IDispatch* source)
{
    IConnectionPointContainer* container = nullptr;
    if (cookie_ && SUCCEEDED(source->QueryInterface(IID_IConnectionPointContainer, (void**)&container)) &&
        container) {
        IConnectionPoint* point = nullptr;
        if (SUCCEEDED(container->FindConnectionPoint(IID_IPropertyNotifySink, &point)) && point) {
            point->Unadvise(cookie_);
            point->Release();
        }
        container->Release();
    }
    // Both fields are reset even when nothing was connected, since Advise stores source_ before it
    // knows whether the connection succeeds.
    cookie_ = 0;
    source_ = nullptr;
}

// From here CallHandler returns false: OnChanged does nothing and OnRequestEdit allows each edit.
void ScriptPropertyNotifySink::DropScriptValues()
{
    on_changed_.Clear();
    on_request_edit_.Clear();
    vm_ = nullptr;
}
