// A TWAIN session: the Source Manager and one data source driven through
// the protocol's states (manager loaded and open, source open, source
// enabled, native transfers) by the triplets of DSM_Entry. Every failing
// call leaves its return code and the status in the session and answers
// false.
#pragma once

#include <cstdint>

#include "objects/media/twain/twain_platform.h"

class CTwain {
public:
    // With a window the Source Manager is opened at once.
    explicit CTwain(TwainPlatform& platform, void* window = nullptr);
    virtual ~CTwain();
    CTwain(const CTwain&) = delete;
    CTwain& operator=(const CTwain&) = delete;

    bool OpenDsm(void* window);
    bool GetDefaultSource();
    virtual bool SelectSource();
    virtual bool OpenSource(const TwIdentity* identity = nullptr);
    bool CloseSource();
    bool CloseDsm();
    void UnloadDsm();

    bool GetCapabilityValue(uint16_t cap, uint32_t* value);
    bool SetCapabilityValue(uint16_t cap, int value, bool is_signed);
    bool SetTransferCount(int count);
    bool EnableSource(bool show_ui);
    virtual bool DisableSource();

    // Opens the source when needed, sets the transfer count and enables the
    // source with its user interface; true when all three succeed.
    bool Acquire(int count);

    // Offers a window message to an enabled source; always false, so the
    // message is processed further as usual.
    bool ProcessMessage(void* msg);

    bool IsReady() const { return library_ && entry_; }
    bool SourceSelected() const { return source_selected_; }
    bool ManagerOpen() const { return manager_open_; }
    bool SourceOpen() const { return source_open_; }
    bool SourceEnabled() const { return source_enabled_; }
    uint16_t ReturnCode() const { return return_code_; }
    const TwStatus& Status() const { return status_; }
    const TwIdentity& AppIdentity() const { return app_identity_; }
    int TransferCount() const { return transfer_count_; }
    uint16_t Modal() const { return modal_; }

protected:
    virtual void InitIdentity();
    // 0: transfer the image, 1: skip it, 2: cancel the rest; anything else
    // asks again.
    virtual int OnImageInfo(const TwImageInfo& info);
    virtual bool OnCloseRequest();
    // A packed DIB in a movable block; the session frees the block afterwards.
    virtual void OnImageTransferred(void* dib, const TwImageInfo& info);

    TwainPlatform& platform() { return platform_; }

private:
    bool CallDsm(TwIdentity* destination, uint32_t group, uint16_t data_type, uint16_t message, void* data);
    bool CallSource(uint32_t group, uint16_t data_type, uint16_t message, void* data);
    void ProcessTwainMessage(uint16_t message);
    void TransferImages();
    bool GetImageInfo(TwImageInfo* info);
    bool NativeTransfer(const TwImageInfo& info);
    bool EndTransfer();
    void ResetTransfers();

    TwainPlatform& platform_;
    TwIdentity app_identity_ = {};
    TwIdentity source_identity_ = {};
    TwStatus status_ = {};
    void* parent_ = nullptr;
    void* library_ = nullptr;
    DsmEntryProc entry_ = nullptr;
    uint16_t return_code_ = twain::TWRC_FAILURE;
    bool source_selected_ = false;
    bool manager_open_ = false;
    bool source_open_ = false;
    bool source_enabled_ = false;
    uint16_t modal_ = 1;
    int transfer_count_ = -1;
};
