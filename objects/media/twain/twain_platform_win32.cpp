// TWAIN_32.DLL, its entry point by ordinal 1, and global memory blocks.
#include <windows.h>

#include "objects/media/twain/twain_platform.h"

namespace {

class Win32TwainPlatform : public TwainPlatform {
public:
    bool LoadManager(void** module, DsmEntryProc* entry) override
    {
        HMODULE library = LoadLibraryA("TWAIN_32.DLL");
        if (!library) return false;
        FARPROC proc = GetProcAddress(library, MAKEINTRESOURCEA(1));
        // The caller gets no module on failure, so the library has to be released here.
        if (!proc) {
            FreeLibrary(library);
            return false;
        }
        *module = library;
        *entry = reinterpret_cast<DsmEntryProc>(reinterpret_cast<void*>(proc));
        return true;
    }
    void FreeManager(void* module) override { FreeLibrary(static_cast<HMODULE>(module)); }
    bool WindowExists(void* window) override { return window && IsWindow(static_cast<HWND>(window)); }
    // GHND asks for movable memory filled with zeros, so the handle must be locked before use and
    // fields left unwritten read as 0.
    void* AllocHandle(size_t size) override { return GlobalAlloc(GHND, size); }
    void* LockHandle(void* handle) override { return GlobalLock(handle); }
    void UnlockHandle(void* handle) override { GlobalUnlock(handle); }
    // Windows may round a block up, so this can be more than the size asked for.
    size_t HandleSize(void* handle) override { return GlobalSize(handle); }
    void FreeHandle(void* handle) override { GlobalFree(handle); }
};

}  // namespace

TwainPlatform& SystemTwainPlatform()
{
    // Created at the first call, so other static objects can use it while they are being built.
    static Win32TwainPlatform platform;
    return platform;
}
