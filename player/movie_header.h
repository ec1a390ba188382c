// Reads a Flash movie's header: stage size, frame rate and count, and the
// first SetBackgroundColor tag. Compressed ("CWS") movies are inflated into
// memory first, at most kMovieBodyCap bytes of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive_source.h"

struct MovieInfo {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // stage in pixels
    uint16_t frameRate = 0;                            // integer part
    uint16_t frameCount = 0;
    int32_t backgroundColor = -1;                      // 0xRRGGBB, -1 when none
    int32_t version = 0;
    uint32_t fileLength = 0;
};

// The header and the first tags are all that is read; a compressed body is
// inflated only this far.
constexpr uint32_t kMovieBodyCap = 16u << 20;

class MovieFileReader {
public:
    MovieFileReader() = default;
    ~MovieFileReader() { Close(); }
    MovieFileReader(const MovieFileReader&) = delete;
    MovieFileReader& operator=(const MovieFileReader&) = delete;

    bool Open(const std::string& path);
    // Reads from a source owned by the caller (memory, or a movie inside a file).
    void Attach(ArchiveSource* source);
    bool ReadInfo(MovieInfo& info);
    void Close();

private:
    uint32_t ReadHeader(MovieInfo& info);
    bool FindBackgroundColor(uint64_t start, uint32_t file_length, MovieInfo& info);
    int ReadByte();
    uint32_t ReadBits(int n);
    uint16_t ReadU16();
    uint32_t ReadU32();
    uint64_t Position() const;
    bool Seek(uint64_t position);
    uint64_t DataEnd() const;  // one past the last byte really available

    std::FILE* file_ = nullptr;
    std::unique_ptr<ArchiveSource> owned_source_;
    ArchiveSource* source_ = nullptr;
    std::vector<uint8_t> buffer_;  // inflated body: file bytes from offset 8 on
    size_t cursor_ = 0;
    size_t buffer_end_ = 0;
    bool compressed_ = false;
    int bit_count_ = 0;
    uint8_t bit_buffer_ = 0;
};

// A window [offset, offset + length) of another source.
class SourceWindow : public ArchiveSource {
public:
    SourceWindow(ArchiveSource& inner, uint64_t offset, uint64_t length)
        : inner_(inner), offset_(offset), length_(length) {}
    uint64_t Size() const override { return length_; }
    bool Seek(uint64_t position) override;
    uint64_t Position() const override { return pos_; }
    size_t Read(void* out, size_t n) override;

private:
    ArchiveSource& inner_;
    uint64_t offset_, length_, pos_ = 0;
};
