// Random-access bytes that an appended archive is read from: the player's
// own executable on disk, or memory in tests and fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

class ArchiveSource {
public:
    virtual ~ArchiveSource() = default;
    virtual uint64_t Size() const = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Position() const = 0;
    // Reads up to n bytes; answers how many were read (0 at the end or on error).
    virtual size_t Read(void* out, size_t n) = 0;
};

class MemorySource : public ArchiveSource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Seek(uint64_t position) override;
    uint64_t Position() const override { return pos_; }
    size_t Read(void* out, size_t n) override;

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

class FileSource : public ArchiveSource {
public:
    explicit FileSource(std::FILE* file);  // does not take ownership
    bool Valid() const { return valid_; }
    uint64_t Size() const override { return size_; }
    bool Seek(uint64_t position) override;
    uint64_t Position() const override { return pos_; }
    size_t Read(void* out, size_t n) override;

private:
    std::FILE* file_;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
    bool valid_ = false;
};
