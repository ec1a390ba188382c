// What native calls need from the system: loading libraries, finding their
// exports and calling them. The player uses the system's own; tests put a
// stand-in in its place.
#pragma once

#include <string>

#include "objects/desktop/dll/native_call.h"

class NativeSystem {
public:
    virtual ~NativeSystem() = default;
    // A module handle, or null when the library cannot be loaded.
    virtual void* Load(const std::string& name) = 0;
    virtual void* Find(void* module, const std::string& name) = 0;
    // The module's file as a short path (the caller lower-cases it); empty
    // when unknown.
    virtual std::string PathOf(void* module) = 0;
    virtual void Free(void* module) = 0;
    virtual NativeInvoke Invoker() = 0;
};

// The one in use: the system's, or the one a test installed.
NativeSystem& native_system();
// Installs a stand-in; null puts the system's back.
void native_system_replace(NativeSystem* system);
// The system's own (native_system_win32.cpp, native_system_posix.cpp).
NativeSystem& native_system_default();
