// What the TWAIN session asks of the system: the Source Manager library and
// the movable memory blocks TWAIN hands containers and pictures over in.
// twain_platform_win32.cpp gives TWAIN_32.DLL and global memory; elsewhere
// there is no Source Manager.
#pragma once

#include <cstddef>

#include "objects/media/twain/twain_protocol.h"

class TwainPlatform {
public:
    virtual ~TwainPlatform() = default;
    // Loads the Source Manager: its module and entry point, or false.
    virtual bool LoadManager(void** module, DsmEntryProc* entry) = 0;
    virtual void FreeManager(void* module) = 0;
    virtual bool WindowExists(void* window) = 0;
    // Movable zero-filled blocks: null on failure.
    virtual void* AllocHandle(size_t size) = 0;
    virtual void* LockHandle(void* handle) = 0;
    virtual void UnlockHandle(void* handle) = 0;
    virtual size_t HandleSize(void* handle) = 0;
    virtual void FreeHandle(void* handle) = 0;
};

// The system's own.
TwainPlatform& SystemTwainPlatform();
