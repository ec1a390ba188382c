// GIF decoder: reads a whole GIF87a or GIF89a file into memory as its list
// of records, every image decoded into rows of colour indices, every
// extension kept with its data sub-blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Up to 256 entries, each B, G, R and a zero fourth byte (the byte order of
// a DIB colour table).
struct GifColorTable {
    uint32_t count = 0;
    uint32_t entries[256] = {};
};

struct GifScreen {
    uint16_t width = 0;
    uint16_t height = 0;
    bool global_table = false;
    uint8_t color_resolution = 0;  // bits 4-6 of the packed byte, plus 1
    bool sorted = false;
    uint8_t table_exponent = 0;  // bits 0-2, plus 1
    uint8_t background_index = 0;
    uint8_t aspect = 0;
    GifColorTable table;
};

struct GifImage {
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    bool local_table = false;
    bool interlaced = false;
    bool sorted = false;
    uint8_t reserved = 0;
    uint8_t table_exponent = 0;
    GifColorTable table;  // empty unless local_table
    // height rows of width colour indices, top row first (zeroed when made)
    std::unique_ptr<uint8_t[], decltype(&std::free)> pixels{nullptr, &std::free};

    const uint8_t* row(size_t y) const { return pixels.get() + y * width; }
    uint8_t* row(size_t y) { return pixels.get() + y * width; }
};

struct GifExtension {
    uint8_t label = 0;
    std::vector<std::vector<uint8_t>> blocks;  // each 1 to 255 bytes
};

enum : uint8_t { kGifImageIntroducer = 0x2C, kGifExtensionIntroducer = 0x21 };

struct GifRecord {
    uint8_t introducer = 0;
    std::unique_ptr<GifImage> image;          // for kGifImageIntroducer
    std::unique_ptr<GifExtension> extension;  // for kGifExtensionIntroducer
};

struct GifFile {
    char signature[8] = {'G', 'I', 'F', '8', '7', 'a', 0, 0};
    GifScreen screen;
    std::vector<GifRecord> records;  // file order
};

// Raised when the file cannot be opened or the decoder runs out of memory
// (its budget for decoded pixels included); the caller treats it as failure.
struct GifAbort : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The decoded file, or null when it does not begin with "GIF". Throws GifAbort.
std::unique_ptr<GifFile> ReadGifFile(const std::string& path);
std::unique_ptr<GifFile> ReadGifData(const uint8_t* data, size_t size);

// Everything decoded from one file is held in its pixel rows; more than this
// many bytes of them counts as running out of memory.
constexpr size_t kGifPixelBudget = size_t(256) << 20;
