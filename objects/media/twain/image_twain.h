// The process-wide TWAIN session behind the Image class's scanning members:
// every transferred picture becomes a new Image object handed to the
// script's onCopyImage handler.
#pragma once

#include "engine/vm/vm.h"
#include "objects/desktop/script_handler.h"
#include "objects/media/twain/twain_session.h"

class CImageTwain : public CTwain {
public:
    explicit CImageTwain(TwainPlatform& platform) : CTwain(platform) {}

    // The interpreter onCopyImage runs in (the one whose Image class was
    // registered last); its handler starts empty. owner: what that
    // interpreter's Image class keeps, handed back by ClearContext.
    void SetContext(ScriptVM* vm, const void* owner);
    // Forgets the interpreter when owner is the one set (its Image class is
    // being freed with it).
    void ClearContext(const void* owner);
    ScriptVM* Context() const { return vm_; }

    // The stored function, else undefined; only functions are stored.
    ScriptValue GetOnCopyImage() const;
    void SetOnCopyImage(const ScriptValue& handler);

protected:
    void OnImageTransferred(void* dib, const TwImageInfo& info) override;

private:
    ScriptVM* vm_ = nullptr;
    const void* owner_ = nullptr;
    HandlerCell handler_;
};

// The one session of the process.
CImageTwain& ImageTwain();

// The platform the session uses from now on; null restores the system's.
// Only while no Source Manager is loaded.
void SetTwainPlatform(TwainPlatform* platform);
