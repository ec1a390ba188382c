/*
 * Loads a server DLL, creates one object through its class factory and hands the module to the
 * caller, who later gives it back to ReleaseDllModule.
 */
#include "dll_instance.h"

namespace classlib {
namespace {

using GetClassObjectProc = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowProc = HRESULT(STDAPICALLTYPE*)();

// GetProcAddress answers a generic pointer; the export's real type is known.
template <typename Proc>
Proc FindExport(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

HRESULT CreateInstanceFromDll(const CLSID& clsid, IUnknown* outer, const IID& iid, const wchar_t* dll_path, void** out,
                              HMODULE* module) {
  if (!out || !module || !dll_path) return E_POINTER;
  *out = nullptr;
  *module = nullptr;
  // With this flag the DLL's own dependencies are looked for in its folder rather than the
  // program's; it needs a full path.
  HMODULE dll = LoadLibraryExW(dll_path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!dll) return REGDB_E_CLASSNOTREG;
  auto get_class_object = FindExport<GetClassObjectProc>(dll, "DllGetClassObject");
  if (!get_class_object) {
    FreeLibrary(dll);
    return CO_E_ERRORINDLL;
  }
  IClassFactory* factory = nullptr;
  HRESULT hr = get_class_object(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (SUCCEEDED(hr)) {
    hr = factory->CreateInstance(outer, iid, out);
    // The factory is released before any unload, since its Release is code in the DLL and a live
    // factory may keep DllCanUnloadNow from agreeing.
    factory->Release();
  }
  if (FAILED(hr)) {
    *out = nullptr;
    ReleaseDllModule(dll);
    return hr;
  }
  *module = dll;
  return hr;
}

void ReleaseDllModule(HMODULE module) {
  if (!module) return;
  auto can_unload = FindExport<CanUnloadNowProc>(module, "DllCanUnloadNow");
  // Without the export there is no way to ask, so the DLL stays loaded.
  if (can_unload && can_unload() == S_OK) FreeLibrary(module);
}

}  // namespace classlib
