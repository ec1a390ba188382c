/*
 * Answers a control's property reads from the parsed map: the name is looked up by its upper-cased
 * key, and the stored text is converted to the type the caller has set in the variant. The object
 * counts its references and deletes itself with the last one, so it has to be made with new and
 * given up through Release.
 */
#include "objects/desktop/controls/control_property_bag_win32.h"

#include <new>

STDMETHODIMP CControlPropertyBag::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPropertyBag) {
        *out = static_cast<IPropertyBag*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CControlPropertyBag::AddRef() { return ULONG(InterlockedIncrement(&references_)); }

STDMETHODIMP_(ULONG) CControlPropertyBag::Release()
{
    LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    // Uses the local copy, because references_ is gone once the object has deleted itself.
    return ULONG(left);
}

STDMETHODIMP CControlPropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*)
{
    if (!name || !value) return E_POINTER;
    try {
        // OLECHAR and char16_t are both 16-bit units on Windows, so the name is reread in place
        // without conversion.
        auto found = properties_.find(ControlPropertyKey(reinterpret_cast<const char16_t*>(name)));
        if (found == properties_.end()) return E_INVALIDARG;
        const std::u16string& text = found->second;
        switch (V_VT(value)) {
        // Narrow types keep the low bits of the 32-bit integer: "258" read as VT_UI1 gives 2.
        case VT_I2: V_I2(value) = SHORT(ControlPropertyInteger(text)); break;
        case VT_UI2: V_UI2(value) = USHORT(ControlPropertyInteger(text)); break;
        case VT_I4: V_I4(value) = LONG(ControlPropertyInteger(text)); break;
        case VT_UI4: V_UI4(value) = ULONG(ControlPropertyInteger(text)); break;
        case VT_INT: V_INT(value) = INT(ControlPropertyInteger(text)); break;
        case VT_UINT: V_UINT(value) = UINT(ControlPropertyInteger(text)); break;
        case VT_I1: V_I1(value) = CHAR(ControlPropertyInteger(text)); break;
        case VT_UI1: V_UI1(value) = BYTE(ControlPropertyInteger(text)); break;
        case VT_R4: V_R4(value) = FLOAT(ControlPropertyReal(text)); break;
        case VT_R8: V_R8(value) = ControlPropertyReal(text); break;
        case VT_BOOL: {
            bool flag = false;
            if (!ControlPropertyBoolean(text, &flag)) return E_INVALIDARG;
            V_BOOL(value) = flag ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        }
        case VT_BSTR: {
            // The caller owns this copy and frees it, for example with VariantClear.
            BSTR copy = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), UINT(text.size()));
            if (!copy) return E_OUTOFMEMORY;
            V_BSTR(value) = copy;
            break;
        }
        default: return E_INVALIDARG;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        // An exception must not cross a COM call, so it becomes a result code here.
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP CControlPropertyBag::Write(LPCOLESTR, VARIANT*) { return S_OK; }
