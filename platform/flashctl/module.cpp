// The DLL's entry points: the class factory, unloading and self-registration
// (regsvr32 calls DllRegisterServer).
#include <windows.h>
#include <olectl.h>
#include <shlwapi.h>

#include <string>

#include "com_guard.h"
#include "flash_control.h"
#include "module.h"

namespace flashctl {

// Set when the DLL is attached; DllRegisterServer needs it to find the DLL's own path.
HINSTANCE g_module = nullptr;

namespace {

LONG g_live_objects = 0;  // controls, factories and server locks

constexpr wchar_t kProgId[] = L"ShockwaveFlash.ShockwaveFlash";

class ClassFactory final : public IClassFactory {
 public:
  // The factory counts itself as a live object, which keeps DllCanUnloadNow from agreeing to an
  // unload while a client holds it. The destructor gives the count back.
  ClassFactory() { ModuleAddRef(); }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG left = InterlockedDecrement(&refs_);
    // The count is returned from the local, since refs_ no longer exists after the delete.
    if (left == 0) delete this;
    return ULONG(left);
  }

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return classlib::ComGuard([&] {
      FlashControl* control = new FlashControl();
      HRESULT hr = control->QueryInterface(iid, out);
      // Runs whether or not QueryInterface succeeded, giving up this function's own reference; on
      // success the caller holds the one taken through out.
      control->Release();
      return hr;
    });
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    // Locks share the counter with live objects, so each TRUE needs a matching FALSE before the
    // DLL can unload.
    lock ? ModuleAddRef() : ModuleRelease();
    return S_OK;
  }

 private:
  // Private, so a factory can be destroyed only through Release.
  ~ClassFactory() { ModuleRelease(); }
  LONG refs_ = 1;
};

// Creates the key or opens an existing one, then overwrites the value. A null name writes the
// key's default value.
bool SetKeyText(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return false;
  // The size is in bytes and includes the terminator: "Apartment" has 9 characters, so (9 + 1) * 2
  // = 20.
  LONG rc = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           DWORD((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  return rc == ERROR_SUCCESS;
}

}  // namespace

// Interlocked because objects may come and go on several threads at once.
void ModuleAddRef() { InterlockedIncrement(&g_live_objects); }
void ModuleRelease() { InterlockedDecrement(&g_live_objects); }

}  // namespace flashctl

using namespace flashctl;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = module;
    // Thread attach and detach are not handled here, so Windows is told not to send them.
    DisableThreadLibraryCalls(module);
    RegisterControlWindowClass(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    // Windows does not remove a DLL's window classes when it unloads, so detach undoes the
    // registration made at attach.
    UnregisterControlWindowClass(module);
  }
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != flash::kClassId) return CLASS_E_CLASSNOTAVAILABLE;
  // The nothrow form turns a failed allocation into an error code instead of an exception leaving
  // an exported function.
  ClassFactory* factory = new (std::nothrow) ClassFactory();
  if (!factory) return E_OUTOFMEMORY;
  HRESULT hr = factory->QueryInterface(iid, out);
  // The factory starts with one reference. If QueryInterface succeeded the count goes from 2 to 1
  // and the caller owns it; if it failed, this deletes the factory.
  factory->Release();
  return hr;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return g_live_objects == 0 ? S_OK : S_FALSE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
  // A path that does not fit is cut off and reported as MAX_PATH, so that value counts as failure
  // and a truncated path is never registered.
  if (n == 0 || n >= MAX_PATH) return SELFREG_E_CLASS;
  const std::wstring clsid_key = std::wstring(L"CLSID\\") + flash::kClassIdText;
  bool ok = SetKeyText(clsid_key, nullptr, L"ShockwaveFlash stand-in control") &&
            SetKeyText(clsid_key + L"\\InprocServer32", nullptr, path) &&
            SetKeyText(clsid_key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
            SetKeyText(clsid_key + L"\\ProgID", nullptr, kProgId) &&
            SetKeyText(clsid_key + L"\\Control", nullptr, L"") &&
            SetKeyText(std::wstring(kProgId) + L"\\CLSID", nullptr, flash::kClassIdText);
  return ok ? S_OK : SELFREG_E_CLASS;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
  const std::wstring clsid_key = std::wstring(L"CLSID\\") + flash::kClassIdText;
  // Deletes the subkeys as well, so InprocServer32, ProgID and Control go with it. The results are
  // ignored, so unregistering twice still succeeds.
  SHDeleteKeyW(HKEY_CLASSES_ROOT, clsid_key.c_str());
  SHDeleteKeyW(HKEY_CLASSES_ROOT, kProgId);
  return S_OK;
}
