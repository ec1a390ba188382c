// A C stream over a Win32 file handle, so files opened with CreateFile
// flags that fopen cannot express (exclusive creation, delete on close) are
// read and written like any other.
#pragma once

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

// Takes ownership of the handle: it is closed with the stream, or at once
// when no stream can be made (the answer is then null).
inline std::FILE* StreamFromHandle(HANDLE handle)
{
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, "w+b");
    if (!f) _close(fd);
    return f;
}
