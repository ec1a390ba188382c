// A C runtime file opened the way whole-file encryption opens its files:
// the source for reading and the destination created (or truncated) for
// writing, each with writes by anybody else denied while it is open. So a
// file can never be both the source and the destination of one operation.
// Windows gives the denial through share modes; elsewhere files opened by
// this class check one another within the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class DenyWriteFile {
public:
    DenyWriteFile() = default;
    ~DenyWriteFile() { Close(); }
    DenyWriteFile(const DenyWriteFile&) = delete;
    DenyWriteFile& operator=(const DenyWriteFile&) = delete;

    bool OpenForReading(const std::string& path);
    bool CreateForWriting(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }

    // Reads until count bytes are in or the file ends; 0 at the end. A read
    // error sets Failed().
    size_t Read(void* buffer, size_t count);
    bool Failed() const;
    bool Write(const void* data, size_t count);
    bool Seek(uint64_t position);
    bool Length(uint64_t& length);
    // Cuts or extends the file to length bytes (pending writes go first).
    bool SetLength(uint64_t length);
    // True when everything written reached the file.
    bool Close();

private:
    bool Open(const std::string& path, bool writing);

    std::FILE* file_ = nullptr;
    bool writing_ = false;
    uint64_t device_ = 0, inode_ = 0;  // identity, where files check one another
};
