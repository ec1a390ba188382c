// CControlPropertyBag: the property bag a created control reads its initial
// properties from. Windows only.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <string>

#include "objects/desktop/controls/control_properties.h"

class CControlPropertyBag : public IPropertyBag {
public:
    // One reference, the creator's.
    explicit CControlPropertyBag(const std::u16string& text) : properties_(ParseControlProperties(text)) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // The value converted to the type the caller put into the variant;
    // E_INVALIDARG for an unknown name, a type it cannot make or a
    // boolean text other than true or false.
    STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
    // Accepted and dropped.
    STDMETHODIMP Write(LPCOLESTR name, VARIANT* value) override;

private:
    virtual ~CControlPropertyBag() = default;
    LONG references_ = 1;
    ControlProperties properties_;
};
