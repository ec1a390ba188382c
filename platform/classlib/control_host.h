// Hosts one OLE control in a container window: creates it (by class id, or
// from a named DLL file through its class factory), gives it a site,
// activates it in place, resizes it and takes it down again. The control's
// own window is a child of the container; hosts may subclass it.
#pragma once

#include <windows.h>
#include <ole2.h>

#include "com_ptr.h"
#include "control_site.h"
#include "event_sink.h"

namespace classlib {

struct ControlPlacement {
  HWND container = nullptr;  // the window the control lives in
  RECT rect = {0, 0, 0, 0};  // in the container's client coordinates
  UINT id = 0;               // given to the control's window as its control id
};

// Optional inputs of creation.
struct ControlCreateOptions {
  IPropertyBag* properties = nullptr;  // initial state, for controls that load from a property bag
  BSTR licence = nullptr;              // run-time licence key, handed to the class factory
};

class ControlHost {
 public:
  ControlHost() = default;
  ControlHost(const ControlHost&) = delete;
  ControlHost& operator=(const ControlHost&) = delete;
  ~ControlHost() { Destroy(); }

  // Creation through the registry (CoCreateInstance).
  HRESULT CreateByClassId(const CLSID& clsid, const ControlPlacement& place);
  HRESULT CreateByClassId(const CLSID& clsid, const ControlPlacement& place, const ControlCreateOptions& options);
  // Creation from a control file, bypassing the registry.
  HRESULT CreateFromFile(const wchar_t* dll_path, const CLSID& clsid, const ControlPlacement& place);

  // Routes the control's events (of the given dispinterface) to the sink.
  HRESULT ConnectEvents(EventSink* sink);

  void Resize(const RECT& rect);
  // Deactivates and releases the control; the host can create again after.
  void Destroy();

  bool created() const { return bool(control_); }
  IUnknown* control() const { return control_.Get(); }
  HWND window() const { return window_; }
  ControlSite* site() const { return site_.Get(); }

  // QueryInterface on the control; E_FAIL when there is none.
  HRESULT Query(const IID& iid, void** out) const {
    if (out) *out = nullptr;
    return control_ ? control_->QueryInterface(iid, out) : E_FAIL;
  }

 private:
  HRESULT Activate(IUnknown* control, const ControlPlacement& place, IPropertyBag* properties = nullptr);

  ComPtr<IUnknown> control_;
  ComPtr<IOleObject> ole_object_;
  ComPtr<ControlSite> site_;
  ComPtr<EventSink> sink_;
  HWND window_ = nullptr;  // the control's window, owned by the control
  HMODULE module_ = nullptr;  // the control file, when created from one
};

}  // namespace classlib
