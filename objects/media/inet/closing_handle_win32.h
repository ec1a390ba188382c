// A handle that is closed, when it goes out of scope, by a procedure looked
// up at run time (ICMP.DLL's IcmpCloseHandle, WinINet's
// InternetCloseHandle), so a script handler that unwinds through its user
// leaves nothing open.
#pragma once

#include <windows.h>

class ClosingHandle {
public:
    using CloseProc = BOOL(WINAPI*)(HANDLE);

    ClosingHandle(HANDLE handle, CloseProc close) : handle_(handle), close_(close) {}
    ~ClosingHandle()
    {
        if (valid()) close_(handle_);
    }
    ClosingHandle(const ClosingHandle&) = delete;
    ClosingHandle& operator=(const ClosingHandle&) = delete;

    bool valid() const { return handle_ && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
    CloseProc close_;
};
