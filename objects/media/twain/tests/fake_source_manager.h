// A Source Manager with one data source, for driving the TWAIN session
// without TWAIN_32.DLL: it follows the protocol's states, refuses triplets
// in the wrong state, logs every triplet and delivers prepared pictures.
// Movable blocks are heap blocks that remember their size.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "objects/media/twain/twain_platform.h"

class FakeTwainPlatform : public TwainPlatform {
public:
    bool LoadManager(void** module, DsmEntryProc* entry) override;
    void FreeManager(void*) override { loaded = false; }
    bool WindowExists(void* window) override { return window != nullptr; }
    void* AllocHandle(size_t size) override
    {
        auto* block = static_cast<size_t*>(std::calloc(1, sizeof(size_t) * 2 + size));
        if (!block) return nullptr;
        block[0] = size;
        live.insert(block);
        return block;
    }
    void* LockHandle(void* handle) override { return static_cast<size_t*>(handle) + 2; }
    void UnlockHandle(void*) override {}
    size_t HandleSize(void* handle) override { return static_cast<size_t*>(handle)[0]; }
    void FreeHandle(void* handle) override
    {
        live.erase(handle);
        std::free(handle);
    }
    void* MakeHandle(const std::vector<uint8_t>& bytes)
    {
        void* handle = AllocHandle(bytes.size());
        std::memcpy(LockHandle(handle), bytes.data(), bytes.size());
        return handle;
    }

    bool library_present = true;
    bool loaded = false;
    std::set<void*> live;
};

// What a window message means to the fake source (the message is an int).
enum FakeEvent { kNotSourceEvent = 0, kTransferReady = 1, kCloseRequest = 2, kOtherSourceEvent = 3 };

struct FakeSourceManager {
    // 1: loaded, 3: manager open, 4: source open, 5: enabled, 6: transfer
    // ready, 7: transferring.
    int state = 1;
    bool has_default = true;
    bool user_selects = true;
    bool refuse_signed_count = false;  // answers TWRC_CHECKSTATUS to a signed count
    uint32_t own_count = 7;
    bool image_info_fails = false;
    bool transfer_fails = false;
    bool transfer_cancelled = false;
    uint16_t modal_ui = 0;
    std::vector<std::vector<uint8_t>> pictures;  // packed DIBs still pending
    std::vector<std::string> log;                // "group/data type/message" of each call but status
    std::vector<uint16_t> count_items;           // CAP_XFERCOUNT values set, with their item types
    std::vector<uint16_t> count_types;
    TwIdentity seen_app = {};
    void* parent = nullptr;
    uint16_t last_condition = 0;
    FakeTwainPlatform* platform = nullptr;

    static FakeSourceManager* current;
};
