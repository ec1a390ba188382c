// CZScriptHost: the site through which an Active Scripting engine runs code
// for a ScriptHost object, and the "Scripter" object the engine's code sees.
// One instance a ScriptHost object; everything runs on the GUI thread.
#pragma once

#include <windows.h>
#include <activscp.h>

#include <map>
#include <string>

class CZScriptHost final : public IDispatch, public IActiveScriptSite, public IActiveScriptSiteWindow {
public:
    // A new host with one reference and no engine.
    static CZScriptHost* Create();

    // Closes any open engine, then creates, connects and starts the engine
    // of the ProgID; false (and no engine) when any step fails.
    bool Open(const wchar_t* prog_id);
    // True when no engine was open or it closed; false when the engine's
    // Close failed, in which case nothing changes.
    bool Close();
    // Closes the engine for good (the script object is going away).
    void Shutdown();
    bool IsOpen() const { return open_; }
    // True when the engine parsed and ran the text.
    bool RunScript(const wchar_t* text);
    // The engine's dispatch for a named item, or for its global scope when
    // item is null; null without an engine. The caller owns the reference.
    IDispatch* GetScriptDispatch(const wchar_t* item);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IDispatch: the Scripter object.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* bad_argument) override;

    // IActiveScriptSite
    STDMETHODIMP GetLCID(LCID* lcid) override;
    STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) override;
    STDMETHODIMP GetDocVersionString(BSTR* version) override;
    STDMETHODIMP OnScriptTerminate(const VARIANT* result, const EXCEPINFO* exception) override;
    STDMETHODIMP OnStateChange(SCRIPTSTATE state) override;
    STDMETHODIMP OnScriptError(IActiveScriptError* error) override;
    STDMETHODIMP OnEnterScript() override;
    STDMETHODIMP OnLeaveScript() override;

    // IActiveScriptSiteWindow
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP EnableModeless(BOOL enable) override;

private:
    CZScriptHost() = default;
    ~CZScriptHost();
    CZScriptHost(const CZScriptHost&) = delete;
    CZScriptHost& operator=(const CZScriptHost&) = delete;

    void ReleaseEngine();
    void ReleaseNamedItems();
    HRESULT InvokeHostCreateObject(DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception);

    ULONG references_ = 1;
    bool open_ = false;
    IActiveScript* engine_ = nullptr;
    IActiveScriptParse* parser_ = nullptr;
    std::map<std::wstring, IDispatch*> named_items_;  // one reference each
};

// The type information of the Scripter class or of its dispatch interface
// from the player's type library (registered, else the executable's
// TYPELIB 1); null when neither is there. The caller owns the reference.
ITypeInfo* ScripterTypeInfo(bool dispatch_interface);

// The main window's Flash control as a new dispatch reference, or null when
// there is no main window or no control in it.
IDispatch* MainFlashDispatch();
