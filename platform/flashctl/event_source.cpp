/*
 * Keeps the control's event sinks and calls them. Advise stores an IDispatch reference under a
 * fresh cookie, Unadvise gives it back by that cookie, and Fire invokes a snapshot of the list.
 * Invoke and Release can run host code that comes back into this object, so the list is copied or
 * changed before such calls. There is no lock, so calls must stay on one thread.
 */
#include "event_source.h"

#include <olectl.h>

namespace flashctl {

EventSource::~EventSource() { DisconnectAll(); }

STDMETHODIMP EventSource::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP EventSource::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = events_id_;
  return S_OK;
}

STDMETHODIMP EventSource::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = container_;
  container_->AddRef();
  return S_OK;
}

STDMETHODIMP EventSource::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  IDispatch* dispatch = nullptr;
  // A sink may answer for the event interface itself or only for IDispatch.
  if (FAILED(sink->QueryInterface(events_id_, reinterpret_cast<void**>(&dispatch))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
    return CONNECT_E_CANNOTCONNECT;
  try {
    // The connection takes over the reference that QueryInterface added; if the vector cannot
    // grow, it is released below.
    connections_.push_back({next_cookie_, dispatch});
  } catch (...) {
    dispatch->Release();
    return E_OUTOFMEMORY;
  }
  *cookie = next_cookie_++;
  return S_OK;
}

STDMETHODIMP EventSource::Unadvise(DWORD cookie) {
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->cookie != cookie) continue;
    IDispatch* sink = it->sink;
    // Erasing comes first, because Release may re-enter and invalidate the iterator.
    connections_.erase(it);
    sink->Release();
    return S_OK;
  }
  return CONNECT_E_NOCONNECTION;
}

STDMETHODIMP EventSource::EnumConnections(IEnumConnections** connections) {
  if (connections) *connections = nullptr;
  return E_NOTIMPL;
}

void EventSource::Fire(DISPID id, const VARIANT* args, UINT count) {
  // A sink may unadvise while it handles the event, so call a held copy.
  std::vector<IDispatch*> sinks;
  try {
    for (const Connection& c : connections_) sinks.push_back(c.sink);
  } catch (...) {
    return;
  }
  // References are taken only once the whole copy has succeeded, so the early return above has
  // none to give back.
  for (IDispatch* sink : sinks) sink->AddRef();

  VARIANT reversed[4];
  if (count > 4) count = 4;
  // With two arguments, reversed[0] is args[1] and reversed[1] is args[0]. These are shallow
  // copies; the caller still owns the contents.
  for (UINT i = 0; i < count; ++i) reversed[i] = args[count - 1 - i];
  DISPPARAMS params = {reversed, nullptr, count, 0};
  for (IDispatch* sink : sinks) {
    VARIANT result;
    VariantInit(&result);
    sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    VariantClear(&result);
    sink->Release();
  }
}

void EventSource::DisconnectAll() {
  std::vector<Connection> old;
  old.swap(connections_);
  for (const Connection& c : old) c.sink->Release();
}

}  // namespace flashctl
