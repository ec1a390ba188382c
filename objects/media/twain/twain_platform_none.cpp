// No TWAIN Source Manager outside Windows: loading it fails, so the session
// stays in its first state.
#include <cstdlib>

#include "objects/media/twain/twain_platform.h"

namespace {

class NoTwainPlatform : public TwainPlatform {
public:
    bool LoadManager(void**, DsmEntryProc*) override { return false; }
    void FreeManager(void*) override {}
    bool WindowExists(void* window) override { return window != nullptr; }
    void* AllocHandle(size_t) override { return nullptr; }
    void* LockHandle(void*) override { return nullptr; }
    void UnlockHandle(void*) override {}
    size_t HandleSize(void*) override { return 0; }
    void FreeHandle(void*) override {}
};

}  // namespace

TwainPlatform& SystemTwainPlatform()
{
    static NoTwainPlatform platform;
    return platform;
}
