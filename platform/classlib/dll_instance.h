// Creates a COM object straight from a server DLL's class factory, without
// the registry: load the file, ask DllGetClassObject, create the instance.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace classlib {

// On success *module is the loaded DLL: keep it loaded while objects of it
// live (see ReleaseDllModule). Failures: REGDB_E_CLASSNOTREG when the file
// does not load, CO_E_ERRORINDLL when it has no DllGetClassObject, else the
// factory's answer; the DLL is then unloaded again.
HRESULT CreateInstanceFromDll(const CLSID& clsid, IUnknown* outer, const IID& iid, const wchar_t* dll_path, void** out,
                              HMODULE* module);

// Unloads a DLL from CreateInstanceFromDll once its DllCanUnloadNow allows it;
// otherwise it stays loaded for the rest of the process.
void ReleaseDllModule(HMODULE module);

}  // namespace classlib
