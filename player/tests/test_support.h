// Shared helpers of the player's tests: a scratch folder and file helpers.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "file_system.h"
#include "work_folder.h"

// A fresh folder below the temporary directory, deleted with its contents.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string base;
        GetTempDirectory(base);
        path_ = EnsureTrailingSeparator(base) + "qvtest" + NewGuidString() + kPathSeparator;
        MakeDirectory(path_);
    }
    ~ScratchFolder() { DeleteFolderTree(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Polls until done answers true or the time runs out; for work another
// process does (no message loop of our own).
inline bool WaitUntil(const std::function<bool()>& done, int timeout_ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
