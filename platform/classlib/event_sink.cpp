/*
 * Receives a COM source's events and passes each to the handler registered for its DISPID. Connect
 * finds the connection point for events_id_ and advises this object as an IDispatch; the source
 * then calls Invoke, which wraps the parameters in EventArgs. Disconnect ends that link with the
 * saved cookie.
 */
#include "event_sink.h"

#include <oleauto.h>

#include "callback_guard.h"

namespace classlib {

const VARIANT* EventArgs::at(UINT index) const {
  if (index >= count()) return nullptr;
  // With three arguments, index 0 reads rgvarg[2] and index 2 reads rgvarg[0].
  const VARIANT* v = &params_->rgvarg[count() - 1 - index];  // DISPPARAMS holds them last first
  if (V_VT(v) == (VT_BYREF | VT_VARIANT)) v = V_VARIANTREF(v);
  return v;
}

// Returns the event's own string without copying or converting, so the caller must not free it or
// keep it past the event.
BSTR EventArgs::bstr(UINT index) const {
  const VARIANT* v = at(index);
  if (!v) return nullptr;
  if (V_VT(v) == VT_BSTR) return V_BSTR(v);
  if (V_VT(v) == (VT_BYREF | VT_BSTR)) return *V_BSTRREF(v);
  return nullptr;
}

std::wstring EventArgs::text(UINT index) const {
  const VARIANT* v = at(index);
  if (!v) return std::wstring();
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(v), 0, VT_BSTR))) return std::wstring();
  // A null BSTR counts as an empty string with length 0. Taking the length from SysStringLen keeps
  // embedded null characters.
  std::wstring out(V_BSTR(&converted) ? V_BSTR(&converted) : L"", SysStringLen(V_BSTR(&converted)));
  VariantClear(&converted);
  return out;
}

long EventArgs::number(UINT index) const {
  const VARIANT* v = at(index);
  if (!v) return 0;
  VARIANT converted;
  VariantInit(&converted);
  // A value that does not convert or does not fit in 32 bits gives 0, the same as a missing
  // argument.
  if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(v), 0, VT_I4))) return 0;
  return V_I4(&converted);
}

HRESULT EventSink::Connect(IUnknown* source) {
  if (!source) return E_POINTER;
  // A sink follows one source at a time, since there is a single cookie.
  Disconnect();
  ComPtr<IConnectionPointContainer> container;
  HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, container.OutVoid());
  if (FAILED(hr)) return hr;
  hr = container->FindConnectionPoint(events_id_, point_.Out());
  if (FAILED(hr)) return hr;
  hr = point_->Advise(static_cast<IDispatch*>(this), &cookie_);
  if (FAILED(hr)) {
    cookie_ = 0;
    point_.Reset();
  }
  return hr;
}

void EventSink::Disconnect() {
  if (point_ && cookie_) point_->Unadvise(cookie_);
  cookie_ = 0;
  point_.Reset();
}

STDMETHODIMP EventSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // The source may ask for its event dispinterface by id; it gets IDispatch, because such events
  // arrive through Invoke.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == events_id_) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) EventSink::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) EventSink::Release() {
  LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return ULONG(left);
}

STDMETHODIMP EventSink::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}
STDMETHODIMP EventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return TYPE_E_ELEMENTNOTFOUND;
}
STDMETHODIMP EventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                               UINT*) {
  if (result) VariantInit(result);
  auto it = handlers_.find(id);
  if (it == handlers_.end()) return S_OK;  // events nobody listens to are fine
  AddRef();  // a handler may disconnect and drop the last outside reference
  HRESULT hr = GuardCallback("EventSink::Invoke", E_UNEXPECTED, [&] {
    Handler handler = it->second;  // a handler may replace itself
    handler(EventArgs(params));
    return S_OK;
  });
  // This may delete the sink, so only the local hr is used after it.
  Release();
  return hr;
}

}  // namespace classlib
