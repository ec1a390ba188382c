// The control's one connection point: the event dispinterface. Sinks are
// the hosts' IDispatch objects; events go to each of them in Advise order.
#pragma once

#include <ocidl.h>

#include <vector>

namespace flashctl {

class EventSource final : public IConnectionPoint {
 public:
  // The container is the control; it is borrowed, since the control owns us.
  EventSource(IConnectionPointContainer* container, const IID& events_id)
      : container_(container), events_id_(events_id) {}
  ~EventSource();

  // IUnknown: lifetime follows the container.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return container_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return container_->Release(); }

  // IConnectionPoint
  STDMETHODIMP GetConnectionInterface(IID* iid) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

  // Calls every sink with the arguments in their natural order (they are
  // reversed into DISPPARAMS here).
  void Fire(DISPID id, const VARIANT* args, UINT count);
  void DisconnectAll();

 private:
  struct Connection {
    DWORD cookie;
    IDispatch* sink;  // one reference held
  };
  IConnectionPointContainer* container_;  // not owned
  IID events_id_;
  std::vector<Connection> connections_;
  DWORD next_cookie_ = 1;
};

}  // namespace flashctl
