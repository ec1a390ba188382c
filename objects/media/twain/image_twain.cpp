/*
 * Turns pictures that the TWAIN session transfers into calls of a script function. One session
 * serves the whole process and talks to a forwarding platform, so the platform behind it can be
 * swapped. SetContext has to name the interpreter before a handler can be stored; after that each
 * transferred block is split into header and bits and handed to the handler as an Image.
 */
#include "objects/media/twain/image_twain.h"

#include "objects/media/image/image_data.h"
#include "objects/media/image/packed_dib.h"

namespace {

TwainPlatform* g_platform_override = nullptr;

// Passes every request on to the platform in force.
class ForwardingPlatform : public TwainPlatform {
public:
    bool LoadManager(void** module, DsmEntryProc* entry) override { return target().LoadManager(module, entry); }
    void FreeManager(void* module) override { target().FreeManager(module); }
    bool WindowExists(void* window) override { return target().WindowExists(window); }
    void* AllocHandle(size_t size) override { return target().AllocHandle(size); }
    void* LockHandle(void* handle) override { return target().LockHandle(handle); }
    void UnlockHandle(void* handle) override { target().UnlockHandle(handle); }
    size_t HandleSize(void* handle) override { return target().HandleSize(handle); }
    void FreeHandle(void* handle) override { target().FreeHandle(handle); }

private:
    // Looked up on every request, so an override also reaches a session that was built before it
    // was set.
    static TwainPlatform& target() { return g_platform_override ? *g_platform_override : SystemTwainPlatform(); }
};

}  // namespace

CImageTwain& ImageTwain()
{
    // Built before the session that refers to it, and therefore destroyed after it.
    static ForwardingPlatform platform;
    static CImageTwain session(platform);
    return session;
}

void SetTwainPlatform(TwainPlatform* platform) { g_platform_override = platform; }

void CImageTwain::SetContext(ScriptVM* vm, const void* owner)
{
    // A function stored for the previous interpreter must not be called in the new one.
    handler_.Clear();
    vm_ = vm;
    owner_ = owner;
}

void CImageTwain::ClearContext(const void* owner)
{
    // Once another owner has been set, a late call from the earlier one changes nothing.
    if (owner_ != owner) return;
    handler_.Clear();
    vm_ = nullptr;
    owner_ = nullptr;
}

ScriptValue CImageTwain::GetOnCopyImage() const { return handler_.Get(); }

void CImageTwain::SetOnCopyImage(const ScriptValue& handler)
{
    // Any other value, undefined included, leaves the earlier handler in place.
    if (handler.tag != TagFunction || !vm_) return;
    handler_.Set(vm_, handler);
}

void CImageTwain::OnImageTransferred(void* dib, const TwImageInfo&)
{
    if (!vm_ || !handler_.IsSet()) return;
    ScriptVM* vm = vm_;
    void* header = nullptr;
    void* bits = nullptr;
    const auto* data = static_cast<const uint8_t*>(platform().LockHandle(dib));
    if (!data) return;
    bool split = DibFromPackedBytes(data, platform().HandleSize(dib), &header, &bits);
    // Unlocked before the result is looked at, so a block that cannot be split is not left locked.
    platform().UnlockHandle(dib);
    if (!split) return;
    // Messages reach this outside any script run: making the Image may
    // raise, so it happens inside a host entry of its own.
    CallScriptHandler(vm, handler_.Get(), [&](HandlerCall& call) { Image_FromDib(vm, call.Next(), header, bits); });
}
