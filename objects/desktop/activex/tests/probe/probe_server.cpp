// qv_com_probe.dll: a small in-process automation server for the tests.
// "QvProbe.Probe" reports the VARIANTs it receives, keeps a property with
// change notifications, fires events through a connection point that takes
// one client, and gives a collection; "QvProbe.Late" is the same object
// without type information, so callers must go by name. The type library
// (qv_com_probe.tlb) sits beside the DLL.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>
#include <oleauto.h>
#include <shlwapi.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// These GUIDs appear again as text in kProbeKey, kLateKey and DllRegisterServer, and the test
// program repeats both CLSIDs, so a change has to be made in all places. kProbeClsid, kProbeIid
// and kThingsIid are also looked up in the type library.
const CLSID kProbeClsid = {0x6A1B7C13, 0x3D2E, 0x4F50, {0x9A, 0x61, 0x7B, 0x8C, 0x9D, 0x0E, 0x1F, 0x21}};
const CLSID kLateClsid = {0x6A1B7C15, 0x3D2E, 0x4F50, {0x9A, 0x61, 0x7B, 0x8C, 0x9D, 0x0E, 0x1F, 0x21}};
const IID kProbeIid = {0x6A1B7C11, 0x3D2E, 0x4F50, {0x9A, 0x61, 0x7B, 0x8C, 0x9D, 0x0E, 0x1F, 0x21}};
const IID kEventsIid = {0x6A1B7C12, 0x3D2E, 0x4F50, {0x9A, 0x61, 0x7B, 0x8C, 0x9D, 0x0E, 0x1F, 0x21}};
const IID kThingsIid = {0x6A1B7C14, 0x3D2E, 0x4F50, {0x9A, 0x61, 0x7B, 0x8C, 0x9D, 0x0E, 0x1F, 0x21}};

HMODULE g_module;
// Counts the live objects derived from Unknown: points, enumerators and factories as well as
// probes. DllCanUnloadNow reads it.
LONG g_objects;

std::wstring module_folder()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    std::wstring text(path, n);
    return text.substr(0, text.find_last_of(L"\\/") + 1);
}

// Loads the type library on first use, without registering it, and keeps it for the life of the
// process; a failed load is tried again on the next call. The caller gets a reference to release,
// or null when the library or the GUID is not found.
ITypeInfo* type_info(const IID& iid)
{
    static ITypeLib* library = nullptr;
    if (!library && FAILED(LoadTypeLibEx((module_folder() + L"qv_com_probe.tlb").c_str(), REGKIND_NONE, &library)))
        return nullptr;
    ITypeInfo* info = nullptr;
    library->GetTypeInfoOfGuid(iid, &info);
    return info;
}

// "vt=value" for a received VARIANT.
std::wstring describe(const VARIANT& v)
{
    wchar_t head[32];
    swprintf(head, 32, L"%u=", (unsigned)v.vt);
    std::wstring text = head;
    // Objects are answered before the general conversion, which would ask a dispatch for its
    // default property.
    if (v.vt == VT_DISPATCH) return text + (v.pdispVal ? L"object" : L"null");
    if (v.vt == VT_UNKNOWN) return text + (v.punkVal ? L"unknown" : L"null");
    // Lists the first dimension as "vt=[element,element]": a VARIANT array of the integer 1 and
    // the string "x" gives "8204=[3=1,8=x]". upper starts below lower, so if the bounds cannot be
    // read the list is empty.
    if (v.vt & VT_ARRAY) {
        SAFEARRAY* array = v.parray;
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(array, 1, &lower);
        SafeArrayGetUBound(array, 1, &upper);
        text += L"[";
        for (LONG i = lower; i <= upper; ++i) {
            VARIANT element;
            VariantInit(&element);
            VARTYPE type = v.vt & VT_TYPEMASK;
            if (type == VT_VARIANT) {
                SafeArrayGetElement(array, &i, &element);
            } else {
                element.vt = type;
                // SafeArrayGetElement writes a bare element, so it goes straight into the
                // VARIANT's union, whose address byref gives. Strings are copied, hence the
                // VariantClear at the end of each round.
                SafeArrayGetElement(array, &i, &element.byref);
                // Shown as "1=", which sets a null string apart from an empty one, shown as "8=".
                if (type == VT_BSTR && !element.bstrVal) element.vt = VT_NULL;
            }
            if (i > lower) text += L",";
            text += describe(element);
            VariantClear(&element);
        }
        return text + L"]";
    }
    if (v.vt == (VT_BYREF | VT_VARIANT)) return text + L"(" + describe(*v.pvarVal) + L")";
    if (v.vt == VT_ERROR) {
        wchar_t code[16];
        swprintf(code, 16, L"%08lX", (unsigned long)v.scode);
        return text + code;
    }
    VARIANT shown;
    VariantInit(&shown);
    // The locale is fixed so that the text does not follow the user's settings. A value with no
    // text form, such as VT_NULL, leaves just "vt=".
    if (SUCCEEDED(VariantChangeTypeEx(&shown, const_cast<VARIANT*>(&v), 0x409, 0, VT_BSTR)) && shown.bstrVal)
        text += std::wstring(shown.bstrVal, SysStringLen(shown.bstrVal));
    VariantClear(&shown);
    return text;
}

BSTR bstr(const std::wstring& text) { return SysAllocStringLen(text.data(), (UINT)text.size()); }

// Argument i (0-based, declaration order) of a call, or null.
VARIANT* argument(DISPPARAMS* params, UINT i)
{
    // rgvarg holds the arguments in reverse: with three arguments, number 0 is rgvarg[2].
    return i < params->cArgs ? &params->rgvarg[params->cArgs - 1 - i] : nullptr;
}

// Gives 0 for a missing argument as well as for one that does not convert. A caller that must tell
// a missing one from a real 0 looks at argument() first, as ID_SUM does.
LONG long_argument(DISPPARAMS* params, UINT i)
{
    VARIANT* v = argument(params, i);
    VARIANT number;
    VariantInit(&number);
    if (!v || FAILED(VariantChangeType(&number, v, 0, VT_I4))) return 0;
    return number.lVal;
}

// Reference count shared by the server's COM classes. An object starts with one reference, its
// creator's, and deletes itself when the count reaches zero, so it has to be made with new.
// QueryInterface is left to the derived classes, which call AddRef on success.
template <class Interface>
class Unknown : public Interface {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)InterlockedIncrement(&references_); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG left = InterlockedDecrement(&references_);
        if (!left) delete this;
        return (ULONG)left;
    }

protected:
    Unknown() { InterlockedIncrement(&g_objects); }
    virtual ~Unknown() { InterlockedDecrement(&g_objects); }
    LONG references_ = 1;
};

// ---- connection points ----------------------------------------------------------------

class Connections : public Unknown<IEnumConnections> {
public:
    explicit Connections(std::vector<CONNECTDATA> list) : list_(std::move(list)) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IEnumConnections)) return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP Next(ULONG count, CONNECTDATA* out, ULONG* fetched) override
    {
        ULONG n = 0;
        for (; n < count && next_ < list_.size(); ++n, ++next_) {
            out[n] = list_[next_];
            // The caller gets a reference of its own for each client and has to release it.
            out[n].pUnk->AddRef();
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override
    {
        next_ += count;
        return next_ <= list_.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumConnections**) override { return E_NOTIMPL; }

private:
    std::vector<CONNECTDATA> list_;
    size_t next_ = 0;
};

// A connection point for one interface and at most limit_ clients. Advise stores a cookie with a
// counted pointer, Unadvise finds it by the cookie, and the destructor releases whatever is still
// connected. clients() lets the owner call the sinks directly.
class Point : public Unknown<IConnectionPoint> {
public:
    Point(IConnectionPointContainer* owner, const IID& iid, size_t limit) : owner_(owner), iid_(iid), limit_(limit) {}
    ~Point() override
    {
        for (auto& client : clients_) client.second->Release();
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IConnectionPoint)) return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP GetConnectionInterface(IID* iid) override
    {
        *iid = iid_;
        return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override
    {
        *out = owner_;
        owner_->AddRef();
        return S_OK;
    }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override
    {
        // Checked before the sink is touched: the events point has a limit of 1, so a second
        // Advise fails until the first client leaves.
        if (clients_.size() >= limit_) return CONNECT_E_ADVISELIMIT;
        IUnknown* client = nullptr;
        // Asks for the point's own interface, so the stored pointer really is of that type.
        // Probe::Fire and NotifyChanged rely on this when they cast the IUnknown*. The reference
        // from QueryInterface is the one the point holds until Unadvise or its destructor.
        if (FAILED(sink->QueryInterface(iid_, (void**)&client))) return CONNECT_E_CANNOTCONNECT;
        // Incremented before use, so cookies start at 1 and 0 stays free for "not connected".
        clients_.emplace_back(++last_cookie_, client);
        *cookie = last_cookie_;
        return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override
    {
        for (size_t i = 0; i < clients_.size(); ++i) {
            if (clients_[i].first != cookie) continue;
            clients_[i].second->Release();
            clients_.erase(clients_.begin() + i);
            return S_OK;
        }
        return CONNECT_E_NOCONNECTION;
    }
    STDMETHODIMP EnumConnections(IEnumConnections** out) override
    {
        std::vector<CONNECTDATA> list;
        for (auto& client : clients_) list.push_back(CONNECTDATA{client.second, client.first});
        *out = new Connections(list);
        return S_OK;
    }
    const std::vector<std::pair<DWORD, IUnknown*>>& clients() const { return clients_; }

private:
    IConnectionPointContainer* owner_;  // not owned: the points live inside it
    IID iid_;
    size_t limit_;
    DWORD last_cookie_ = 0;
    std::vector<std::pair<DWORD, IUnknown*>> clients_;
};

// ---- the collection -----------------------------------------------------------------------

class Items : public Unknown<IEnumVARIANT> {
public:
    explicit Items(const std::vector<std::wstring>& names) : names_(names) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IEnumVARIANT)) return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP Next(ULONG count, VARIANT* out, ULONG* fetched) override
    {
        ULONG n = 0;
        for (; n < count && next_ < names_.size(); ++n, ++next_) {
            VariantInit(&out[n]);
            out[n].vt = VT_BSTR;
            out[n].bstrVal = bstr(names_[next_]);
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override
    {
        next_ += count;
        return S_OK;
    }
    STDMETHODIMP Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumVARIANT**) override { return E_NOTIMPL; }

private:
    std::vector<std::wstring> names_;
    size_t next_ = 0;
};

// The collection behind ID_THINGS: DISPID 0 gives an item by its index from 1, DISPID 1 the count,
// and DISPID_NEWENUM a new enumerator over a copy of the names.
class Things : public Unknown<IDispatch> {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        *info = type_info(kThingsIid);
        return *info ? S_OK : E_FAIL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        ITypeInfo* info = type_info(kThingsIid);
        HRESULT code = info->GetIDsOfNames(names, count, ids);
        info->Release();
        return code;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT*) override
    {
        VARIANT ignored;
        if (!result) result = &ignored;
        VariantInit(result);
        switch (id) {
        case 0: {
            // A missing or unusable index arrives as 0, which the range check turns away because
            // items count from 1.
            LONG index = long_argument(params, 0);
            if (index < 1 || index > (LONG)names_.size()) return DISP_E_BADINDEX;
            result->vt = VT_BSTR;
            result->bstrVal = bstr(names_[index - 1]);
            return S_OK;
        }
        case 1:
            result->vt = VT_I4;
            result->lVal = (LONG)names_.size();
            return S_OK;
        case DISPID_NEWENUM:
            result->vt = VT_UNKNOWN;
            result->punkVal = new Items(names_);
            return S_OK;
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    std::vector<std::wstring> names_{L"one", L"two", L"three"};
};

// ---- the probe -------------------------------------------------------------------------------

enum {
    // The DISPIDs run from ID_DESCRIBE = 1 to ID_CLIENTS = 13, then 20. GetIDsOfNames takes its
    // answers from the type library, so these values have to match it; a name inserted in the
    // middle would shift those after it.
    ID_DESCRIBE = 1, ID_TYPED, ID_SUM, ID_THINGS, ID_VALUE, ID_LAST_PUT, ID_MAKE, ID_FIRE, ID_FAIL, ID_SELF,
    ID_NOTIFY, ID_TAKE_REF, ID_CLIENTS, ID_NUMBER = 20,
};

// Runs when the receiver of the EXCEPINFO asks for the details by calling pfnDeferredFillIn. The
// strings then belong to the receiver.
HRESULT CALLBACK fill_in_later(EXCEPINFO* exception)
{
    exception->bstrSource = bstr(L"Deferred");
    exception->bstrDescription = bstr(L"filled in late");
    return S_OK;
}

// The test object. Invoke dispatches calls by DISPID, events_ and notify_ hold the connected
// sinks, and typed_ decides whether the object admits to having type information. The two points
// know the probe only by a plain pointer: if they counted it, probe and points would keep each
// other alive.
class Probe : public Unknown<IDispatch>, public IProvideClassInfo, public IConnectionPointContainer {
public:
    explicit Probe(bool typed) : typed_(typed)
    {
        events_ = new Point(this, kEventsIid, 1);
        notify_ = new Point(this, IID_IPropertyNotifySink, 8);
        VariantInit(&value_);
    }
    ~Probe() override
    {
        events_->Release();
        notify_->Release();
        VariantClear(&value_);
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        // Each base has its own vtable pointer, so the casts are needed to return the right
        // address. IUnknown gives the IDispatch side each time, because COM compares IUnknown
        // pointers to tell whether two objects are the same.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kProbeIid))
            *out = static_cast<IDispatch*>(this);
        else if (typed_ && IsEqualIID(iid, IID_IProvideClassInfo))
            *out = static_cast<IProvideClassInfo*>(this);
        else if (IsEqualIID(iid, IID_IConnectionPointContainer))
            *out = static_cast<IConnectionPointContainer*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return Unknown<IDispatch>::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return Unknown<IDispatch>::Release(); }

    STDMETHODIMP GetClassInfo(ITypeInfo** info) override
    {
        *info = type_info(kProbeClsid);
        return *info ? S_OK : E_FAIL;
    }
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override
    {
        *out = IsEqualIID(iid, kEventsIid) ? events_ : IsEqualIID(iid, IID_IPropertyNotifySink) ? notify_ : nullptr;
        if (!*out) return CONNECT_E_NOCONNECTION;
        (*out)->AddRef();
        return S_OK;
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        *count = typed_ ? 1 : 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        *info = typed_ ? type_info(kProbeIid) : nullptr;
        return *info ? S_OK : TYPE_E_ELEMENTNOTFOUND;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        // Used for the untyped object as well: it denies having type information but still
        // resolves names, which is the way left to its callers.
        ITypeInfo* info = type_info(kProbeIid);
        HRESULT code = info->GetIDsOfNames(names, count, ids);
        info->Release();
        return code;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT*) override;

private:
    // Joins the arguments in declaration order: the integer 1 and the string "a" give "3=1 8=a".
    std::wstring DescribeAll(DISPPARAMS* params)
    {
        std::wstring text;
        for (UINT i = 0; i < params->cArgs; ++i) {
            if (i) text += L" ";
            text += describe(*argument(params, i));
        }
        return text;
    }
    HRESULT Fire(LONG which, VARIANT* result);
    void NotifyChanged(DISPID id)
    {
        for (auto& client : notify_->clients()) ((IPropertyNotifySink*)client.second)->OnChanged(id);
    }
    // Any answer but S_OK, S_FALSE included, stops the change. With no client connected the change
    // is allowed.
    bool RequestEdit(DISPID id)
    {
        for (auto& client : notify_->clients())
            if (((IPropertyNotifySink*)client.second)->OnRequestEdit(id) != S_OK) return false;
        return true;
    }

    bool typed_;
    Point* events_;
    Point* notify_;
    VARIANT value_;
    LONG number_ = 0;
    std::wstring last_put_;
};

HRESULT Probe::Fire(LONG which, VARIANT* result)
{
    if (events_->clients().empty()) return S_OK;
    IDispatch* sink = (IDispatch*)events_->clients()[0].second;
    VARIANT args[2];
    for (VARIANT& a : args) VariantInit(&a);
    // The arguments lie in reverse, so with two of them args[1] is the event's first parameter and
    // args[0] its second. cArgs starts at 0 and each case sets it.
    DISPPARAMS params{args, nullptr, 0, 0};
    HRESULT code;
    switch (which) {
    case 1:  // Ping(7, "hello")
    case 3:  // the same as a property get
        args[1].vt = VT_I4;
        args[1].lVal = 7;
        args[0].vt = VT_BSTR;
        args[0].bstrVal = bstr(L"hello");
        params.cArgs = 2;
        code = sink->Invoke(1, IID_NULL, 0, which == 1 ? DISPATCH_METHOD : DISPATCH_PROPERTYGET, &params, nullptr,
                            nullptr, nullptr);
        // The script gets the HRESULT of the sink's Invoke, which shows how the sink took a method
        // call and, in case 3, a property get.
        result->vt = VT_I4;
        result->lVal = code;
        break;
    case 2: {  // Ask(3, &answer)
        LONG answer = 0;
        args[1].vt = VT_I4;
        args[1].lVal = 3;
        args[0].vt = VT_BYREF | VT_I4;
        args[0].plVal = &answer;
        params.cArgs = 2;
        sink->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        result->vt = VT_I4;
        result->lVal = answer;
        args[0].vt = VT_EMPTY;
        break;
    }
    case 4: {  // AskText(&text)
        BSTR text = bstr(L"in");
        args[0].vt = VT_BYREF | VT_BSTR;
        args[0].pbstrVal = &text;
        params.cArgs = 1;
        sink->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        result->vt = VT_BSTR;
        // The handler may have replaced the string, so the result takes over whatever text points
        // at now. The argument only borrowed its address and is emptied before the clearing loop.
        result->bstrVal = text;
        args[0].vt = VT_EMPTY;
        break;
    }
    }
    for (VARIANT& a : args) VariantClear(&a);
    return S_OK;
}

STDMETHODIMP Probe::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT*)
{
    // A caller that wants no result still gets a place for it, so the cases write without a null
    // check. VariantInit leaves VT_EMPTY for those that write nothing and prepares the target for
    // VariantCopy, which clears it first.
    VARIANT ignored;
    if (!result) result = &ignored;
    VariantInit(result);
    switch (id) {
    case ID_DESCRIBE:
    case ID_TYPED:
        result->vt = VT_BSTR;
        result->bstrVal = bstr(DescribeAll(params));
        break;
    case ID_SUM: {
        VARIANT* b = argument(params, 1);
        // An omitted argument shows up in two ways: the list is shorter, or a VT_ERROR placeholder
        // fills the position. Either adds 100, so the sum for 5 alone is 105.
        bool missing = !b || (b->vt == VT_ERROR && b->scode == DISP_E_PARAMNOTFOUND);
        result->vt = VT_I4;
        result->lVal = long_argument(params, 0) + (missing ? 100 : long_argument(params, 1));
        break;
    }
    case ID_THINGS:
        result->vt = VT_DISPATCH;
        result->pdispVal = new Things();
        break;
    case ID_VALUE:
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            wchar_t named[32];
            // Records how the put was called along with its value. A put of the integer 5 in the
            // usual form, with DISPID_PROPERTYPUT (-3) as the one named argument, reads "3=5 named
            // 1:-3".
            swprintf(named, 32, L" named %u:%ld", params->cNamedArgs,
                     params->cNamedArgs ? (long)params->rgdispidNamedArgs[0] : 0L);
            last_put_ = DescribeAll(params) + named;
            // A refused change leaves value_ alone and notifies nobody, yet still answers S_OK.
            // last_put_ was set before this point, so it shows the attempt.
            if (!RequestEdit(ID_VALUE)) break;
            // The new value is the last argument and therefore first in rgvarg. VariantCopy frees
            // the old value and makes a copy that outlives the call.
            VariantCopy(&value_, &params->rgvarg[0]);
            NotifyChanged(ID_VALUE);
        } else {
            VariantCopy(result, &value_);
        }
        break;
    case ID_LAST_PUT:
        result->vt = VT_BSTR;
        result->bstrVal = bstr(last_put_);
        break;
    case ID_NUMBER:
        if (flags & DISPATCH_PROPERTYPUT) {
            number_ = long_argument(params, 0);
            last_put_ = DescribeAll(params);
        } else {
            result->vt = VT_I4;
            result->lVal = number_;
        }
        break;
    case ID_MAKE: {
        LONG kind = long_argument(params, 0);
        SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, 0}};
        switch (kind) {
        case 1: {  // strings from index 1, the last one null
            result->vt = VT_ARRAY | VT_BSTR;
            // SafeArrayCreate zeroes the elements, so the third string, which is not set, is a
            // null BSTR.
            result->parray = SafeArrayCreate(VT_BSTR, 1, bounds);
            BSTR* data;
            SafeArrayAccessData(result->parray, (void**)&data);
            data[0] = bstr(L"x");
            data[1] = bstr(L"y");
            SafeArrayUnaccessData(result->parray);
            break;
        }
        case 2: {  // VARIANTs from 0
            result->vt = VT_ARRAY | VT_VARIANT;
            result->parray = SafeArrayCreateVector(VT_VARIANT, 0, 3);
            VARIANT* data;
            SafeArrayAccessData(result->parray, (void**)&data);
            data[0].vt = VT_I2;
            data[0].iVal = -2;
            data[1].vt = VT_BSTR;
            data[1].bstrVal = bstr(L"s");
            data[2].vt = VT_BOOL;
            data[2].boolVal = VARIANT_TRUE;
            SafeArrayUnaccessData(result->parray);
            break;
        }
        case 3: {  // bytes
            result->vt = VT_ARRAY | VT_UI1;
            result->parray = SafeArrayCreateVector(VT_UI1, 0, 4);
            BYTE* data;
            SafeArrayAccessData(result->parray, (void**)&data);
            for (BYTE i = 0; i < 4; ++i) data[i] = (BYTE)('a' + i);
            SafeArrayUnaccessData(result->parray);
            break;
        }
        case 4: {  // two dimensions of 16-bit integers: 3 x 2 elements
            result->vt = VT_ARRAY | VT_I2;
            result->parray = SafeArrayCreate(VT_I2, 2, bounds);
            SHORT* data;
            SafeArrayAccessData(result->parray, (void**)&data);
            // In memory, low byte first, 0x3130 is "01" and 0x3131 is "11", so the raw bytes read
            // as the text "011121314151".
            for (SHORT i = 0; i < 6; ++i) data[i] = (SHORT)(0x3130 + i);
            SafeArrayUnaccessData(result->parray);
            break;
        }
        case 5: result->vt = VT_DATE; result->date = 36526.5; break;
        case 6: result->vt = VT_CY; result->cyVal.int64 = 12345; break;
        case 7: result->vt = VT_DECIMAL; VarDecFromR8(2.5, &result->decVal); break;
        case 8: result->vt = VT_I8; result->llVal = 5; break;
        case 9: result->vt = VT_BSTR; result->bstrVal = SysAllocStringLen(L"ab\0cd", 5); break;
        case 10: result->vt = VT_ERROR; result->scode = E_FAIL; break;
        case 11: result->vt = VT_UNKNOWN; result->punkVal = new Items({L"u"}); break;
        case 12: result->vt = VT_DISPATCH; result->pdispVal = nullptr; break;
        case 13: result->vt = VT_BSTR; result->bstrVal = bstr(L"42"); break;
        case 14: result->vt = VT_UI1; result->bVal = 200; break;
        case 15: result->vt = VT_R4; result->fltVal = 0.5f; break;
        }
        break;
    }
    case ID_FIRE: return Fire(long_argument(params, 0), result);
    case ID_FAIL:
        // Three kinds of DISP_E_EXCEPTION and one plain error code. Cases 2 and 3 write to
        // exception and need the caller to pass one; the strings then belong to the caller. Case 1
        // reports whatever the caller initialised the structure to.
        switch (long_argument(params, 0)) {
        case 1: return DISP_E_EXCEPTION;  // nothing filled in
        case 2:
            exception->bstrSource = bstr(L"Probe");
            exception->bstrDescription = bstr(L"it broke");
            exception->bstrHelpFile = bstr(L"probe.hlp");
            return DISP_E_EXCEPTION;
        case 3: exception->pfnDeferredFillIn = fill_in_later; return DISP_E_EXCEPTION;
        default: return E_INVALIDARG;
        }
    case ID_SELF:
        result->vt = VT_DISPATCH;
        result->pdispVal = static_cast<IDispatch*>(this);
        // The result counts as a new reference to the same object, so a second script object over
        // it leads to the same connection points.
        AddRef();
        break;
    case ID_NOTIFY: NotifyChanged(long_argument(params, 0)); break;
    // Describes the arguments before touching them, so the text holds the values as they came in,
    // then writes through references whose type fits exactly. The caller must pass at least five
    // arguments, since positions 0, 1, 3 and 4 are used directly.
    case ID_TAKE_REF: {
        result->vt = VT_BSTR;
        result->bstrVal = bstr(DescribeAll(params));
        VARIANT* number = argument(params, 0);
        if (number->vt == (VT_BYREF | VT_I4)) *number->plVal += 1;
        VARIANT* text = argument(params, 1);
        if (text->vt == (VT_BYREF | VT_BSTR)) {
            // The old string is the callee's to free when it puts a new one in its place; the
            // caller frees the new one.
            SysFreeString(*text->pbstrVal);
            *text->pbstrVal = bstr(L"changed");
        }
        VARIANT* real = argument(params, 4);
        if (real->vt == (VT_BYREF | VT_R8)) *real->pdblVal *= 2;
        VARIANT* any = argument(params, 3);
        if (any->vt == (VT_BYREF | VT_VARIANT)) {
            VariantClear(any->pvarVal);
            any->pvarVal->vt = VT_BSTR;
            any->pvarVal->bstrVal = bstr(L"replaced");
        }
        break;
    }
    case ID_CLIENTS:
        result->vt = VT_I4;
        result->lVal = (LONG)events_->clients().size();
        break;
    default: return DISP_E_MEMBERNOTFOUND;
    }
    return S_OK;
}

class Factory : public Unknown<IClassFactory> {
public:
    explicit Factory(bool typed) : typed_(typed) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        Probe* probe = new Probe(typed_);
        HRESULT code = probe->QueryInterface(iid, out);
        // QueryInterface added the caller's reference, so dropping the creator's leaves one. If
        // the interface is not supported, this deletes the probe and out stays null.
        probe->Release();
        return code;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    bool typed_;
};

bool set_key(const std::wstring& path, const wchar_t* name, const std::wstring& value)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr))
        return false;
    // A null name writes the key's default value. REG_SZ data is measured in bytes and includes
    // the terminating NUL, hence size() + 1.
    LONG code = RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)value.c_str(),
                               (DWORD)((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return code == ERROR_SUCCESS;
}

const wchar_t kProbeKey[] = L"CLSID\\{6A1B7C13-3D2E-4F50-9A61-7B8C9D0E1F21}";
const wchar_t kLateKey[] = L"CLSID\\{6A1B7C15-3D2E-4F50-9A61-7B8C9D0E1F21}";

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    *out = nullptr;
    bool typed = IsEqualCLSID(clsid, kProbeClsid);
    if (!typed && !IsEqualCLSID(clsid, kLateClsid)) return CLASS_E_CLASSNOTAVAILABLE;
    Factory* factory = new Factory(typed);
    HRESULT code = factory->QueryInterface(iid, out);
    factory->Release();
    return code;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return g_objects ? S_FALSE : S_OK; }

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(g_module, path, MAX_PATH);
    bool done = true;
    const wchar_t* keys[2] = {kProbeKey, kLateKey};
    const wchar_t* ids[2] = {L"{6A1B7C13-3D2E-4F50-9A61-7B8C9D0E1F21}", L"{6A1B7C15-3D2E-4F50-9A61-7B8C9D0E1F21}"};
    const wchar_t* progids[2] = {L"QvProbe.Probe", L"QvProbe.Late"};
    for (int i = 0; i < 2; ++i) {
        std::wstring key = keys[i];
        // After the first failure done stays false and the remaining keys are not written; those
        // already written stay.
        done = done && set_key(key + L"\\InprocServer32", nullptr, path) &&
               set_key(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
               set_key(std::wstring(progids[i]) + L"\\CLSID", nullptr, ids[i]);
    }
    return done ? S_OK : SELFREG_E_CLASS;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    // SHDeleteKeyW removes a key with its subkeys. The results are ignored, so unregistering also
    // succeeds when nothing was registered.
    SHDeleteKeyW(HKEY_CLASSES_ROOT, kProbeKey);
    SHDeleteKeyW(HKEY_CLASSES_ROOT, kLateKey);
    SHDeleteKeyW(HKEY_CLASSES_ROOT, L"QvProbe.Probe");
    SHDeleteKeyW(HKEY_CLASSES_ROOT, L"QvProbe.Late");
    return S_OK;
}
