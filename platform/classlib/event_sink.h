// Receives a control's events: an IDispatch for one event dispinterface that
// routes each dispatch id to a handler. Handlers see the arguments in their
// declared order; an exception from a handler never reaches the control.
#pragma once

#include <oaidl.h>
#include <ocidl.h>

#include <functional>
#include <map>
#include <string>

#include "com_ptr.h"

namespace classlib {

// The arguments of one event, first argument at index 0.
class EventArgs {
 public:
  explicit EventArgs(const DISPPARAMS* params) : params_(params) {}
  UINT count() const { return params_ ? params_->cArgs : 0; }
  // The argument itself (a by-reference VARIANT is followed), or null when absent.
  const VARIANT* at(UINT index) const;
  // The argument as a BSTR when it is one (null otherwise); owned by the event.
  BSTR bstr(UINT index) const;
  // The argument converted to text or to a 32-bit number; "" and 0 when not possible.
  std::wstring text(UINT index) const;
  long number(UINT index) const;

 private:
  const DISPPARAMS* params_;
};

class EventSink final : public IDispatch {
 public:
  using Handler = std::function<void(const EventArgs&)>;

  // Made with one reference that the caller owns.
  explicit EventSink(const IID& events_id) : events_id_(events_id) {}

  void On(DISPID id, Handler handler) { handlers_[id] = std::move(handler); }

  // Connects to the source's connection point for the event interface. The
  // connection keeps the sink and the source alive: Disconnect before
  // letting go of the source (ControlHost does so when it destroys a control).
  HRESULT Connect(IUnknown* source);
  void Disconnect();
  bool connected() const { return cookie_ != 0; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* arg_error) override;

 private:
  ~EventSink() = default;

  LONG refs_ = 1;
  IID events_id_;
  std::map<DISPID, Handler> handlers_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace classlib
