/*
 * Embeds one in-process COM control at a time in a container window. Both ways of creation first
 * empty the host, obtain the object's IUnknown and pass it to Activate, which gives it a
 * ControlSite, a state and a size before activating it in place. The host's references are stored
 * only after activation succeeds, so control_ being set means ole_object_ and site_ are set too.
 * Destroy undoes this in reverse and is harmless on an empty host.
 */
#include "control_host.h"

#include "dll_instance.h"

namespace classlib {

HRESULT ControlHost::CreateByClassId(const CLSID& clsid, const ControlPlacement& place) {
  return CreateByClassId(clsid, place, ControlCreateOptions());
}

HRESULT ControlHost::CreateByClassId(const CLSID& clsid, const ControlPlacement& place,
                                     const ControlCreateOptions& options) {
  // The previous control goes first, so a failure below leaves the host empty.
  Destroy();
  ComPtr<IUnknown> control;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.OutVoid());
  if (FAILED(hr)) return hr;
  // A licence key goes to factories that check licences; others create as usual.
  ComPtr<IClassFactory2> licensing;
  if (options.licence && SUCCEEDED(factory->QueryInterface(IID_IClassFactory2, licensing.OutVoid())))
    hr = licensing->CreateInstanceLic(nullptr, nullptr, IID_IUnknown, options.licence, control.OutVoid());
  else
    hr = factory->CreateInstance(nullptr, IID_IUnknown, control.OutVoid());
  if (FAILED(hr)) return hr;
  return Activate(control.Get(), place, options.properties);
}

HRESULT ControlHost::CreateFromFile(const wchar_t* dll_path, const CLSID& clsid, const ControlPlacement& place) {
  Destroy();
  ComPtr<IUnknown> control;
  HMODULE module = nullptr;
  HRESULT hr = CreateInstanceFromDll(clsid, nullptr, IID_IUnknown, dll_path, control.OutVoid(), &module);
  if (FAILED(hr)) return hr;
  module_ = module;
  hr = Activate(control.Get(), place);
  if (FAILED(hr)) {
    // This drops the local reference while the DLL is still loaded, because Release runs the DLL's
    // own code.
    control.Reset();
    ReleaseDllModule(std::exchange(module_, nullptr));
  }
  return hr;
}

// The usual order of embedding: site first when the control asks for it,
// fresh state (or the state of the property bag, when the control loads
// one), then in-place activation in the container.
HRESULT ControlHost::Activate(IUnknown* control, const ControlPlacement& place, IPropertyBag* properties) {
  ComPtr<IOleObject> ole;
  HRESULT hr = control->QueryInterface(IID_IOleObject, ole.OutVoid());
  if (FAILED(hr)) return hr;
  // A new ControlSite already counts one reference; Adopt takes that one over, where the plain
  // constructor would add a second and leak the site.
  ComPtr<ControlSite> site = ComPtr<ControlSite>::Adopt(new ControlSite(place.container, place.rect));

  DWORD misc = 0;
  // If the call fails, misc normally stays 0 and the site is set after the state is loaded.
  ole->GetMiscStatus(DVASPECT_CONTENT, &misc);
  if (misc & OLEMISC_SETCLIENTSITEFIRST) ole->SetClientSite(site.Get());
  ComPtr<IPersistPropertyBag> bag_persist;
  ComPtr<IPersistStreamInit> persist;
  if (properties && SUCCEEDED(control->QueryInterface(IID_IPersistPropertyBag, bag_persist.OutVoid()))) {
    bag_persist->Load(properties, nullptr);
  } else if (SUCCEEDED(control->QueryInterface(IID_IPersistStreamInit, persist.OutVoid()))) {
    persist->InitNew();
  }
  if (!(misc & OLEMISC_SETCLIENTSITEFIRST)) ole->SetClientSite(site.Get());

  // SetExtent takes HIMETRIC, not pixels: at 96 dpi a 96 by 48 pixel rectangle becomes 2540 by
  // 1270.
  SIZEL extent = PixelsToHimetric({place.rect.right - place.rect.left, place.rect.bottom - place.rect.top});
  ole->SetExtent(DVASPECT_CONTENT, &extent);
  hr = ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.Get(), 0, place.container, &place.rect);
  // The members are still unset here, so Destroy could not undo this; clearing the client site
  // makes the control let go of it.
  if (FAILED(hr)) {
    ole->Close(OLECLOSE_NOSAVE);
    ole->SetClientSite(nullptr);
    return hr;
  }

  ComPtr<IOleInPlaceObject> in_place;
  if (SUCCEEDED(control->QueryInterface(IID_IOleInPlaceObject, in_place.OutVoid()))) in_place->GetWindow(&window_);
  if (window_ && place.id) SetWindowLongPtrW(window_, GWLP_ID, LONG_PTR(place.id));
  control_ = ComPtr<IUnknown>(control);
  ole_object_ = ole;
  site_ = site;
  return S_OK;
}

// Replaces any earlier sink. The new one is stored before connecting, so it stays held even when
// Connect fails.
HRESULT ControlHost::ConnectEvents(EventSink* sink) {
  if (!control_) return E_FAIL;
  if (!sink) return E_POINTER;
  if (sink_) sink_->Disconnect();
  sink_ = ComPtr<EventSink>(sink);
  return sink->Connect(control_.Get());
}

// The site learns the rectangle first, so a control that asks for its window context during
// SetObjectRects gets the new position.
void ControlHost::Resize(const RECT& rect) {
  if (!control_) return;
  site_->SetPosition(rect);
  ComPtr<IOleInPlaceObject> in_place;
  if (SUCCEEDED(control_->QueryInterface(IID_IOleInPlaceObject, in_place.OutVoid())))
    in_place->SetObjectRects(&rect, &rect);
}

// Events are cut first so that the teardown itself raises none in the handlers. The module goes
// last, after every interface pointer into its code has been released.
void ControlHost::Destroy() {
  if (sink_) {
    sink_->Disconnect();
    sink_.Reset();
  }
  if (control_) {
    ComPtr<IOleInPlaceObject> in_place;
    if (SUCCEEDED(control_->QueryInterface(IID_IOleInPlaceObject, in_place.OutVoid()))) in_place->InPlaceDeactivate();
    ole_object_->Close(OLECLOSE_NOSAVE);
    ole_object_->SetClientSite(nullptr);
  }
  ole_object_.Reset();
  control_.Reset();
  site_.Reset();
  window_ = nullptr;
  ReleaseDllModule(std::exchange(module_, nullptr));
}

}  // namespace classlib
