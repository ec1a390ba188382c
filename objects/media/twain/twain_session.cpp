/*
 * Drives a TWAIN source by sending every request through CallDsm, which records the return code
 * the other methods then inspect. Flags for manager, source and enabled state gate the calls, so
 * they must run in order: OpenDsm, OpenSource, EnableSource, and back down in reverse. Once the
 * source is enabled, window messages fed to ProcessMessage carry its events; a ready transfer
 * starts the TransferImages loop, which asks OnImageInfo about each image and passes finished ones
 * to OnImageTransferred.
 */
#include "objects/media/twain/twain_session.h"

#include <cstring>

using namespace twain;

namespace {

// The manufacturer this application names itself with to the sources.
const char kManufacturer[] = "Quorvan";

// Copies at most one byte less than the field holds, so longer text is cut and the last byte stays
// zero as terminator.
void copy_text(TwStr32& out, const char* text)
{
    std::memset(out.text, 0, sizeof out.text);
    std::strncpy(out.text, text, sizeof out.text - 1);
}

}  // namespace

CTwain::CTwain(TwainPlatform& platform, void* window) : platform_(platform)
{
    if (window) OpenDsm(window);
}

CTwain::~CTwain() { UnloadDsm(); }

// Must finish before MSG_OPENDSM, since the identity goes out with every call. When the
// constructor opens the manager, this base version runs even if a derived class overrides it.
void CTwain::InitIdentity()
{
    app_identity_ = TwIdentity{};
    app_identity_.Id = 0;
    app_identity_.Version.MajorNum = 3;
    app_identity_.Version.MinorNum = 5;
    app_identity_.Version.Language = TWLG_USA;
    app_identity_.Version.Country = TWCY_USA;
    copy_text(app_identity_.Version.Info, "3.5");
    app_identity_.ProtocolMajor = 1;
    app_identity_.ProtocolMinor = 8;
    app_identity_.SupportedGroups = DG_CONTROL | DG_IMAGE;
    copy_text(app_identity_.Manufacturer, kManufacturer);
    copy_text(app_identity_.ProductFamily, "Generic");
    copy_text(app_identity_.ProductName, "Twain Test");
}

// True only for TWRC_SUCCESS, so codes such as TWRC_CHECKSTATUS or TWRC_XFERDONE also answer false
// and callers that care must read return_code_. The status query's own result is dropped, which
// keeps the code of the original request.
bool CTwain::CallDsm(TwIdentity* destination, uint32_t group, uint16_t data_type, uint16_t message, void* data)
{
    if (!library_ || !entry_) {
        return_code_ = TWRC_FAILURE;
        return false;
    }
    return_code_ = entry_(&app_identity_, destination, group, data_type, message, data);
    if (return_code_ != TWRC_SUCCESS) entry_(&app_identity_, destination, DG_CONTROL, DAT_STATUS, MSG_GET, &status_);
    return return_code_ == TWRC_SUCCESS;
}

bool CTwain::CallSource(uint32_t group, uint16_t data_type, uint16_t message, void* data)
{
    return CallDsm(&source_identity_, group, data_type, message, data);
}

// Refused while a library is loaded. If the manager loads but MSG_OPENDSM fails, the library stays
// loaded, so IsReady is true while ManagerOpen is false, and UnloadDsm must come before another
// attempt.
bool CTwain::OpenDsm(void* window)
{
    if (library_ || !platform_.WindowExists(window)) return false;
    void* module = nullptr;
    DsmEntryProc entry = nullptr;
    if (!platform_.LoadManager(&module, &entry)) return false;
    library_ = module;
    entry_ = entry;
    parent_ = window;
    InitIdentity();
    manager_open_ = CallDsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent_);
    return manager_open_;
}

bool CTwain::GetDefaultSource()
{
    source_selected_ = CallDsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &source_identity_);
    return source_selected_;
}

bool CTwain::SelectSource()
{
    source_identity_ = TwIdentity{};
    // Puts the default source into the identity passed to the selection dialog when nothing has
    // been chosen yet.
    if (!source_selected_) GetDefaultSource();
    if (!CallDsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &source_identity_)) return false;
    source_selected_ = true;
    return true;
}

bool CTwain::OpenSource(const TwIdentity* identity)
{
    if (!manager_open_) return false;
    if (identity) source_identity_ = *identity;
    if (!source_selected_) GetDefaultSource();
    source_open_ = CallDsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_identity_);
    return source_open_;
}

bool CTwain::CloseSource()
{
    if (!source_open_) return false;
    // The protocol requires a source to be disabled before it is closed. The result is ignored
    // because a source that was not enabled answers false here.
    DisableSource();
    CallDsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_identity_);
    source_open_ = false;
    return return_code_ == TWRC_SUCCESS;
}

bool CTwain::CloseDsm()
{
    if (!manager_open_) return false;
    CloseSource();
    CallDsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_);
    manager_open_ = false;
    return return_code_ == TWRC_SUCCESS;
}

// Closes source and manager before freeing the library, because those closing calls still go
// through entry_, which points into it.
void CTwain::UnloadDsm()
{
    if (!library_) return;
    CloseDsm();
    platform_.FreeManager(library_);
    library_ = nullptr;
    entry_ = nullptr;
}

bool CTwain::GetCapabilityValue(uint16_t cap, uint32_t* value)
{
    if (!source_open_) return false;
    TwCapability capability = {cap, TWON_DONTCARE16, nullptr};
    if (!CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability)) return false;
    if (!capability.hContainer) return false;
    bool read = false;
    // A block too small for a TwOneValue is not read, but it is still freed below, as the caller
    // owns the container after MSG_GET.
    if (platform_.HandleSize(capability.hContainer) >= sizeof(TwOneValue)) {
        if (auto* one = static_cast<const TwOneValue*>(platform_.LockHandle(capability.hContainer))) {
            *value = one->Item;
            read = true;
            platform_.UnlockHandle(capability.hContainer);
        }
    }
    platform_.FreeHandle(capability.hContainer);
    return read;
}

bool CTwain::SetCapabilityValue(uint16_t cap, int value, bool is_signed)
{
    if (!source_open_) return false;
    TwCapability capability = {cap, TWON_ONEVALUE, platform_.AllocHandle(sizeof(TwOneValue))};
    if (!capability.hContainer) return false;
    auto* one = static_cast<TwOneValue*>(platform_.LockHandle(capability.hContainer));
    if (!one) {
        platform_.FreeHandle(capability.hContainer);
        return false;
    }
    one->ItemType = is_signed ? TWTY_INT16 : TWTY_UINT16;
    // Keeps the low 16 bits: a count of -1 is stored as 65535, and TWTY_INT16 tells the source to
    // read it as -1 again.
    one->Item = uint16_t(value);
    platform_.UnlockHandle(capability.hContainer);
    bool set = CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    platform_.FreeHandle(capability.hContainer);
    return set;
}

bool CTwain::SetTransferCount(int count)
{
    if (SetCapabilityValue(CAP_XFERCOUNT, count, true)) {
        transfer_count_ = count;
        return true;
    }
    // TWRC_CHECKSTATUS means the source accepted the request only with a change of its own; other
    // failures end here.
    if (return_code_ != TWRC_CHECKSTATUS) return false;
    // The source wants its own count: set back the value it reports.
    uint32_t own = 0;
    if (!GetCapabilityValue(CAP_XFERCOUNT, &own) || !SetCapabilityValue(CAP_XFERCOUNT, int(own), false)) return false;
    // Narrowing to 16 bits restores the sign: a reported 65535 becomes -1, while 4 stays 4.
    transfer_count_ = int(int16_t(uint16_t(own)));
    return true;
}

bool CTwain::EnableSource(bool show_ui)
{
    if (!source_open_ || source_enabled_) return false;
    TwUserInterface ui = {uint16_t(show_ui ? 1 : 0), 1, parent_};
    source_enabled_ = CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    // The source may overwrite ModalUI during the call, so it is read back afterwards; a failed
    // enable resets modal_ to 1.
    modal_ = source_enabled_ ? ui.ModalUI : 1;
    return source_enabled_;
}

bool CTwain::DisableSource()
{
    if (!source_enabled_) return false;
    TwUserInterface ui = {0, 0, parent_};
    CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    source_enabled_ = false;
    return return_code_ == TWRC_SUCCESS;
}

bool CTwain::Acquire(int count)
{
    if (!source_open_ && !OpenSource(nullptr)) return false;
    return SetTransferCount(count) && EnableSource(true);
}

bool CTwain::ProcessMessage(void* msg)
{
    if (!source_enabled_) return false;
    TwEvent event = {msg, MSG_NULL};
    CallSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    // Tests the code itself because CallSource also answers false for TWRC_NOTDSEVENT. An event
    // without a message leaves MSG_NULL, which ProcessTwainMessage ignores.
    if (return_code_ != TWRC_NOTDSEVENT) ProcessTwainMessage(event.TWMessage);
    return false;
}

void CTwain::ProcessTwainMessage(uint16_t message)
{
    switch (message) {
    case MSG_XFERREADY: TransferImages(); break;
    case MSG_CLOSEDSREQ:
        if (OnCloseRequest()) CloseSource();
        break;
    default: break;
    }
}

int CTwain::OnImageInfo(const TwImageInfo&) { return 0; }

bool CTwain::OnCloseRequest() { return true; }

void CTwain::OnImageTransferred(void*, const TwImageInfo&) {}

bool CTwain::GetImageInfo(TwImageInfo* info)
{
    if (!source_enabled_) return false;
    *info = TwImageInfo{};
    return CallSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, info);
}

// Answers whether another image waits. A failure discards all pending transfers and stops the
// loop; other codes, with or without an image, still need EndTransfer to finish this one. The
// block is freed right after the handler returns, so a handler must copy what it wants to keep.
bool CTwain::NativeTransfer(const TwImageInfo& info)
{
    void* dib = nullptr;
    CallSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
    if (return_code_ == TWRC_FAILURE) {
        ResetTransfers();
        return false;
    }
    if (return_code_ == TWRC_XFERDONE && dib) {
        OnImageTransferred(dib, info);
        platform_.FreeHandle(dib);
    }
    return EndTransfer();
}

// Finishes or skips the current image; the source then reports how many remain. With three pages
// the counts 2, 1, 0 give true, true, false. A failed call also ends the loop.
bool CTwain::EndTransfer()
{
    TwPendingXfers pending = {};
    return CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) && pending.Count != 0;
}

void CTwain::ResetTransfers()
{
    TwPendingXfers pending = {};
    CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
}

// Runs to the end inside the handling of one window message. Image information is fetched anew for
// each image, and the source stays enabled afterwards.
void CTwain::TransferImages()
{
    bool more = true;
    while (more) {
        TwImageInfo info;
        if (!GetImageInfo(&info)) {
            ResetTransfers();
            return;
        }
        for (;;) {
            int verdict = OnImageInfo(info);
            if (verdict == 0) {
                more = NativeTransfer(info);
            } else if (verdict == 1) {
                more = EndTransfer();
            } else if (verdict == 2) {
                ResetTransfers();
                more = false;
            } else {
                // Continues the inner loop, so the handler is asked again without a new
                // GetImageInfo and must eventually answer 0, 1 or 2.
                continue;  // asked again for the same image
            }
            break;
        }
    }
}
