/*
 * Hosts one Active Script engine and plays two parts for it: the site that it calls back, and the
 * Scripter object that its scripts see as a named item. Open creates the engine, gives it this
 * site, registers the item and connects it; RunScript and GetScriptDispatch work only between that
 * and Close or Shutdown. While open, the host holds a reference to itself through named_items_, so
 * it lives until closing lets that go. Script calls arrive through GetIDsOfNames and Invoke, and
 * script errors through OnScriptError, which writes them to the trace log.
 */
#include "objects/desktop/scripthost/script_host_win32.h"

#include <oleauto.h>

#include <new>
#include <string>

#include "ansi_text.h"
#include "callback_guard.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/scripthost/scripter_rules.h"
#include "player/trace_log.h"

namespace {

// The library id of the Scripter type library (scripthost.idl).
const GUID kScripterLibrary = {0x5C3E9A40, 0x8B17, 0x4D62, {0xA0, 0xF3, 0x2E, 0x71, 0xC4, 0xB5, 0xD6, 0x90}};
// Both ids are looked up in the loaded type library, so they must agree with the ones it was built
// with, or ScripterTypeInfo answers null.
const GUID kScripterDispatchId = {0x5C3E9A41, 0x8B17, 0x4D62, {0xA0, 0xF3, 0x2E, 0x71, 0xC4, 0xB5, 0xD6, 0x90}};
const GUID kScripterClassId = {0x5C3E9A42, 0x8B17, 0x4D62, {0xA0, 0xF3, 0x2E, 0x71, 0xC4, 0xB5, 0xD6, 0x90}};

// IActiveScriptParse of 32-bit engines (not in the toolchain's uuid library).
const IID kActiveScriptParse = {0xBB1A2AE2, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};

// CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER
constexpr DWORD kCreateAnywhere = 21;

const wchar_t* wide(const char16_t* text) { return (const wchar_t*)text; }

// A registered library is preferred; otherwise the one inside the running executable is read. The
// caller owns the returned reference.
ITypeLib* load_type_library()
{
    ITypeLib* library = nullptr;
    if (SUCCEEDED(LoadRegTypeLib(kScripterLibrary, 1, 0, LOCALE_NEUTRAL, &library))) return library;
    wchar_t module[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    // A path that does not fit is cut off and reported as the full buffer size, so a length of
    // MAX_PATH means the name is unusable.
    if (length == 0 || length >= MAX_PATH) return nullptr;
    // LoadTypeLib finds resource TYPELIB 1 of an executable by itself.
    if (FAILED(LoadTypeLibEx(module, REGKIND_NONE, &library))) return nullptr;
    return library;
}

std::string ansi_of(BSTR text)
{
    if (!text) return std::string();
    return classlib::WideToAnsi(std::wstring_view(text, SysStringLen(text)));
}

// The receiver of an exception record owns its three strings. SysFreeString accepts null, so a
// record that was never filled may be passed as long as it was zeroed first.
void free_exception_strings(EXCEPINFO* exception)
{
    SysFreeString(exception->bstrSource);
    SysFreeString(exception->bstrDescription);
    SysFreeString(exception->bstrHelpFile);
    exception->bstrSource = exception->bstrDescription = exception->bstrHelpFile = nullptr;
}

// Raises an error to the calling engine: through the exception record when
// it gave one, else as the call's own result.
HRESULT raise_to_engine(HRESULT code, const wchar_t* description, EXCEPINFO* exception)
{
    if (!exception) return code;
    // Zeroing leaves wCode at 0 and the deferred fill-in pointer null, so that scode is the error
    // that counts. An E_INVALIDARG raised with a record thus returns DISP_E_EXCEPTION and carries
    // E_INVALIDARG inside; the engine frees the strings.
    ZeroMemory(exception, sizeof *exception);
    exception->bstrSource = SysAllocString(L"Scripter");
    exception->bstrDescription = SysAllocString(description);
    exception->scode = code;
    return DISP_E_EXCEPTION;
}

}  // namespace

ITypeInfo* ScripterTypeInfo(bool dispatch_interface)
{
    ITypeLib* library = load_type_library();
    if (!library) return nullptr;
    ITypeInfo* info = nullptr;
    if (FAILED(library->GetTypeInfoOfGuid(dispatch_interface ? kScripterDispatchId : kScripterClassId, &info)))
        info = nullptr;
    library->Release();
    return info;
}

CZScriptHost* CZScriptHost::Create() { return new (std::nothrow) CZScriptHost(); }

CZScriptHost::~CZScriptHost()
{
    // An open engine holds the site, so this runs only once the engine is
    // closed; should it still be open, the engine goes first.
    references_ = 1u << 30;
    // Closing makes the engine release the site. With the count raised above, such releases cannot
    // reach zero and delete the object a second time.
    if (open_ && engine_) engine_->Close();
    ReleaseEngine();
    ReleaseNamedItems();
}

// ---- the script engine -----------------------------------------------------------------------

bool CZScriptHost::Open(const wchar_t* prog_id)
{
    // A host runs one engine at a time. If the old one refuses to close, it stays open and the new
    // one is not created.
    if (open_ && !Close()) return false;
    CLSID engine_class;
    if (!prog_id || FAILED(CLSIDFromProgID(prog_id, &engine_class))) return false;
    if (FAILED(CoCreateInstance(engine_class, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript, (void**)&engine_)))
        engine_ = nullptr;
    bool started = engine_ && SUCCEEDED(engine_->QueryInterface(kActiveScriptParse, (void**)&parser_)) &&
                   SUCCEEDED(engine_->SetScriptSite(static_cast<IActiveScriptSite*>(this))) &&
                   SUCCEEDED(parser_->InitNew());
    if (started) {
        ReleaseNamedItems();
        // The map owns one reference per item, and this is the one for the host itself.
        // ReleaseNamedItems gives it back.
        AddRef();
        named_items_[wide(kScripterItemName)] = static_cast<IDispatch*>(this);
        for (const auto& item : named_items_)
            if (FAILED(engine_->AddNamedItem(item.first.c_str(), SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE))) {
                started = false;
                break;
            }
    }
    // Connecting comes last, once the items are known, because the engine may ask GetItemInfo for
    // them as soon as it runs.
    if (started) started = SUCCEEDED(engine_->SetScriptState(SCRIPTSTATE_CONNECTED));
    if (!started) {
        // The engine holds the site once SetScriptSite succeeded; Close lets go.
        if (engine_) engine_->Close();
        ReleaseEngine();
        ReleaseNamedItems();
        return false;
    }
    open_ = true;
    return true;
}

// Ends the session whatever the engine answers, unlike Close, which leaves everything in place
// when the engine refuses.
void CZScriptHost::Shutdown()
{
    if (!Close()) {
        // The engine refused to close; it goes all the same.
        ReleaseEngine();
        open_ = false;
        ReleaseNamedItems();
    }
}

bool CZScriptHost::Close()
{
    if (!open_) return true;
    if (FAILED(engine_->Close())) return false;
    ReleaseEngine();
    open_ = false;
    // Last, since this may drop the final reference and delete the host. By then open_ is false
    // and the engine pointers are null, so the destructor finds nothing left to close.
    ReleaseNamedItems();
    return true;
}

void CZScriptHost::ReleaseEngine()
{
    if (parser_) parser_->Release();
    if (engine_) engine_->Release();
    parser_ = nullptr;
    engine_ = nullptr;
}

// After the swap the loop touches only the local map and no member, even when one of the releases
// deletes the host.
void CZScriptHost::ReleaseNamedItems()
{
    std::map<std::wstring, IDispatch*> items;
    items.swap(named_items_);  // a release may come back here
    for (auto& item : items)
        if (item.second) item.second->Release();
}

bool CZScriptHost::RunScript(const wchar_t* text)
{
    if (!open_ || !parser_ || !text) return false;
    EXCEPINFO exception;
    ZeroMemory(&exception, sizeof exception);
    HRESULT code = parser_->ParseScriptText(text, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &exception);
    // Only success or failure is passed on, but the strings the engine may have left in the record
    // still have to be freed.
    free_exception_strings(&exception);
    return SUCCEEDED(code);
}

IDispatch* CZScriptHost::GetScriptDispatch(const wchar_t* item)
{
    if (!open_ || !engine_) return nullptr;
    IDispatch* dispatch = nullptr;
    if (FAILED(engine_->GetScriptDispatch(item, &dispatch))) return nullptr;
    return dispatch;
}

// ---- IUnknown ---------------------------------------------------------------------------------

STDMETHODIMP CZScriptHost::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    // IUnknown has to be the same pointer on every request, because COM compares it to tell
    // objects apart. The class has several IUnknown bases, so the IDispatch one is the fixed
    // choice.
    if (iid == IID_IUnknown || iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IActiveScriptSite) *out = static_cast<IActiveScriptSite*>(this);
    else if (iid == IID_IActiveScriptSiteWindow) *out = static_cast<IActiveScriptSiteWindow*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CZScriptHost::AddRef() { return ++references_; }

STDMETHODIMP_(ULONG) CZScriptHost::Release()
{
    // The count is kept in a local, since the member is gone after the delete.
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// ---- IDispatch: the Scripter object --------------------------------------------------------------

STDMETHODIMP CZScriptHost::GetTypeInfoCount(UINT* count)
{
    if (!count) return E_INVALIDARG;
    *count = 1;
    return S_OK;
}

STDMETHODIMP CZScriptHost::GetTypeInfo(UINT index, LCID, ITypeInfo** info)
{
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    *info = ScripterTypeInfo(true);
    return *info ? S_OK : TYPE_E_CANTLOADLIBRARY;
}

STDMETHODIMP CZScriptHost::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    return classlib::GuardCallback("CZScriptHost::GetIDsOfNames", E_UNEXPECTED, [&]() -> HRESULT {
        if (!names || !ids) return E_INVALIDARG;
        HRESULT code = S_OK;
        // Every slot is filled even after a failure. A call with a known member and one parameter
        // name yields the member's id, then DISPID_UNKNOWN, and DISP_E_UNKNOWNNAME as a whole.
        for (UINT i = 0; i < count; ++i) {
            // Only the member itself has a name; its parameters have none here.
            ids[i] = i == 0 ? ScripterMemberId((const char16_t*)names[0]) : DISPID_UNKNOWN;
            if (ids[i] == DISPID_UNKNOWN) code = DISP_E_UNKNOWNNAME;
        }
        return code;
    });
}

STDMETHODIMP CZScriptHost::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* exception, UINT*)
{
    return classlib::GuardCallback("CZScriptHost::Invoke", E_UNEXPECTED, [&]() -> HRESULT {
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        if (!params) params = &none;
        // Engines may ask for a member without arguments as a method call, a property read or both
        // at once, so each of these counts as reading.
        const bool reading = (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0;
        switch (id) {
        case SCRIPTER_FLASH_PLAYER: {
            if (!reading || params->cArgs != 0) return DISP_E_MEMBERNOTFOUND;  // read-only
            // Comes with a reference that must be passed on in result or released. Without a main
            // window or control it is null, and the script gets an empty object reference.
            IDispatch* flash = MainFlashDispatch();
            if (!result) {
                if (flash) flash->Release();
                return S_OK;
            }
            VariantInit(result);
            V_VT(result) = VT_DISPATCH;
            V_DISPATCH(result) = flash;
            return S_OK;
        }
        case SCRIPTER_HOST_CREATE_OBJECT:
            if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
            return InvokeHostCreateObject(params, result, exception);
        case SCRIPTER_TRACE:
            if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
            if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
            if (result) {
                VariantInit(result);
                V_VT(result) = VT_BOOL;
                V_BOOL(result) = VARIANT_TRUE;
            }
            return S_OK;
        default: return DISP_E_MEMBERNOTFOUND;
        }
    });
}

HRESULT CZScriptHost::InvokeHostCreateObject(DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception)
{
    if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    // An engine passes a variable by reference; what counts is what it holds.
    VARIANT argument;
    VariantInit(&argument);
    // VariantCopyInd turns VT_BYREF | VT_BSTR into a plain VT_BSTR owned by argument, which is why
    // both paths from here clear it.
    if (FAILED(VariantCopyInd(&argument, &params->rgvarg[0])) || V_VT(&argument) != VT_BSTR) {
        VariantClear(&argument);
        return raise_to_engine(E_INVALIDARG, L"The ProgID is not a string", exception);
    }
    CLSID object_class;
    HRESULT code = CLSIDFromProgID(V_BSTR(&argument) ? V_BSTR(&argument) : L"", &object_class);
    VariantClear(&argument);
    if (FAILED(code)) return raise_to_engine(E_INVALIDARG, L"The ProgID is not registered", exception);
    IDispatch* object = nullptr;
    if (FAILED(CoCreateInstance(object_class, nullptr, kCreateAnywhere, IID_IDispatch, (void**)&object)) || !object)
        return raise_to_engine(E_FAIL, L"The object could not be created", exception);
    if (!result) {
        object->Release();
        return S_OK;
    }
    VariantInit(result);
    V_VT(result) = VT_DISPATCH;
    V_DISPATCH(result) = object;
    return S_OK;
}

// ---- IActiveScriptSite ------------------------------------------------------------------------------

STDMETHODIMP CZScriptHost::GetLCID(LCID*) { return E_NOTIMPL; }

STDMETHODIMP CZScriptHost::GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info)
{
    return classlib::GuardCallback("CZScriptHost::GetItemInfo", E_UNEXPECTED, [&]() -> HRESULT {
        // An out pointer is required only when the mask asks for it; one given without being asked
        // for is still set to null.
        if (((mask & SCRIPTINFO_IUNKNOWN) && !item) || ((mask & SCRIPTINFO_ITYPEINFO) && !info)) return E_INVALIDARG;
        if (item) *item = nullptr;
        if (info) *info = nullptr;
        if (!name) return TYPE_E_ELEMENTNOTFOUND;
        if (SameItemName((const char16_t*)name, kScripterItemName)) {
            // The type info comes before the item's reference, so a failure here leaves nothing to
            // take back. The engine gets the class description, whereas GetTypeInfo hands out the
            // dispatch interface.
            if (mask & SCRIPTINFO_ITYPEINFO) {
                *info = ScripterTypeInfo(false);
                if (!*info) return TYPE_E_CANTLOADLIBRARY;
            }
            if (mask & SCRIPTINFO_IUNKNOWN) {
                *item = static_cast<IDispatch*>(this);
                AddRef();
            }
            return S_OK;
        }
        auto found = named_items_.find(name);
        if (found == named_items_.end() || !found->second) return TYPE_E_ELEMENTNOTFOUND;
        IDispatch* dispatch = found->second;
        if (mask & SCRIPTINFO_ITYPEINFO) {
            IProvideClassInfo* class_info = nullptr;
            if (FAILED(dispatch->QueryInterface(IID_IProvideClassInfo, (void**)&class_info)) || !class_info)
                return E_FAIL;
            HRESULT code = class_info->GetClassInfo(info);
            class_info->Release();
            if (FAILED(code)) return code;
        }
        if (mask & SCRIPTINFO_IUNKNOWN) {
            *item = dispatch;
            dispatch->AddRef();
        }
        return S_OK;
    });
}

STDMETHODIMP CZScriptHost::GetDocVersionString(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CZScriptHost::OnScriptTerminate(const VARIANT*, const EXCEPINFO*) { return S_OK; }
STDMETHODIMP CZScriptHost::OnStateChange(SCRIPTSTATE) { return S_OK; }
STDMETHODIMP CZScriptHost::OnEnterScript() { return S_OK; }
STDMETHODIMP CZScriptHost::OnLeaveScript() { return S_OK; }

STDMETHODIMP CZScriptHost::OnScriptError(IActiveScriptError* error)
{
    return classlib::GuardCallback("CZScriptHost::OnScriptError", E_UNEXPECTED, [&]() -> HRESULT {
        if (!error) return S_OK;
        EXCEPINFO exception;
        // The record and the position start out as zeros, so calls that fail without writing leave
        // empty text and zeros in the report.
        ZeroMemory(&exception, sizeof exception);
        error->GetExceptionInfo(&exception);
        // Some engines fill the record only on request.
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        DWORD context = 0;
        ULONG line = 0;
        LONG column = 0;
        error->GetSourcePosition(&context, &line, &column);
        BSTR source_line = nullptr;
        error->GetSourceLineText(&source_line);

        ScriptErrorReport report{ansi_of(exception.bstrDescription), ansi_of(exception.bstrSource), line,
                                 exception.wCode, exception.scode};
        free_exception_strings(&exception);
        SysFreeString(source_line);
        // The player's one log is the trace log; nothing is shown to the user.
        std::string text = FormatScriptError(report);
        TraceTextA(text.c_str());
        return S_OK;
    });
}

// ---- IActiveScriptSiteWindow ---------------------------------------------------------------------

STDMETHODIMP CZScriptHost::GetWindow(HWND* window)
{
    if (!window) return E_INVALIDARG;
    *window = GetMainHwnd();
    return *window ? S_OK : E_FAIL;
}

// The engine calls this with FALSE before it shows a dialog and with TRUE afterwards, so the main
// window takes no input in between.
STDMETHODIMP CZScriptHost::EnableModeless(BOOL enable)
{
    HWND main = GetMainHwnd();
    if (!main) return E_FAIL;
    EnableWindow(main, enable);
    return S_OK;
}
