// Builds picture files for the codec tests from their parts: PNG chunks with
// their CRCs, JPEG marker segments, TIFF pages and icon images. What an
// encoder computed (compressed data, code tables) comes in as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using FixtureBytes = std::vector<uint8_t>;

inline void put_le16(FixtureBytes& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void put_le32(FixtureBytes& out, uint32_t v)
{
    put_le16(out, v);
    put_le16(out, v >> 16);
}
inline void put_be16(FixtureBytes& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
inline void put_be32(FixtureBytes& out, uint32_t v)
{
    put_be16(out, v >> 16);
    put_be16(out, v);
}
inline void put_bytes(FixtureBytes& out, const FixtureBytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// The CRC-32 that closes a PNG chunk.
inline uint32_t png_crc(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

class PngBuilder {
public:
    enum { kPaletteColour = 3 };

    PngBuilder(uint32_t width, uint32_t height, int bit_depth, int colour_type, bool interlaced = false)
    {
        bytes_ = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        FixtureBytes header;
        put_be32(header, width);
        put_be32(header, height);
        header.insert(header.end(), {uint8_t(bit_depth), uint8_t(colour_type), 0, 0, uint8_t(interlaced)});
        chunk("IHDR", header);
    }

    // PLTE from 0x00RRGGBB colours.
    PngBuilder& palette(const std::vector<uint32_t>& colours)
    {
        FixtureBytes data;
        for (uint32_t c : colours) data.insert(data.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        return chunk("PLTE", data);
    }

    PngBuilder& chunk(const char (&type)[5], const FixtureBytes& data)
    {
        put_be32(bytes_, uint32_t(data.size()));
        size_t start = bytes_.size();
        bytes_.insert(bytes_.end(), type, type + 4);
        put_bytes(bytes_, data);
        put_be32(bytes_, png_crc(bytes_.data() + start, bytes_.size() - start));
        return *this;
    }

    FixtureBytes finish() { return chunk("IEND", {}).bytes_; }

private:
    FixtureBytes bytes_;
};

class JpegBuilder {
public:
    JpegBuilder() : bytes_{0xFF, 0xD8} {}

    // A marker segment: the length counts itself, not the marker.
    JpegBuilder& segment(uint8_t marker, const FixtureBytes& payload)
    {
        bytes_.insert(bytes_.end(), {0xFF, marker});
        put_be16(bytes_, uint32_t(payload.size() + 2));
        put_bytes(bytes_, payload);
        return *this;
    }

    // A DQT segment of one 8-bit table with the same step for every coefficient.
    JpegBuilder& flat_quantization(uint8_t table, uint8_t step)
    {
        FixtureBytes payload(65, step);
        payload[0] = table;
        return segment(0xDB, payload);
    }

    // The entropy-coded scan after the SOS segment, then EOI.
    FixtureBytes finish(const FixtureBytes& scan)
    {
        put_bytes(bytes_, scan);
        bytes_.insert(bytes_.end(), {0xFF, 0xD9});
        return bytes_;
    }

private:
    FixtureBytes bytes_;
};

// Little-endian TIFF of uncompressed RGB pages, 8 bits a sample in one strip,
// each tagged with the sRGB primaries and white point. A page is its pixels,
// then its directory, then the values too long for a directory entry.
class TiffBuilder {
public:
    explicit TiffBuilder(int pages) : pages_(pages)
    {
        bytes_ = {'I', 'I', 42, 0};
        link_at_ = bytes_.size();
        put_le32(bytes_, 0);
    }

    TiffBuilder& page(uint32_t width, uint32_t height, const FixtureBytes& rgb)
    {
        enum { kShort = 3, kLong = 4, kRational = 5 };
        uint32_t pixels_at = uint32_t(bytes_.size());
        put_bytes(bytes_, rgb);
        uint32_t directory_at = uint32_t(bytes_.size());
        patch_le32(link_at_, directory_at);

        const uint32_t entries = 16;
        uint32_t bits_at = directory_at + 2 + entries * 12 + 4;
        uint32_t primaries_at = bits_at + 6;
        uint32_t white_at = primaries_at + 6 * 8;
        struct Entry {
            uint16_t tag, type;
            uint32_t count, value;  // a value shorter than four bytes sits at the start
        } const directory[entries] = {
            {0x0FE, kLong, 1, 2},  // a page of a multi-page file
            {0x100, kShort, 1, width},
            {0x101, kShort, 1, height},
            {0x102, kShort, 3, bits_at},
            {0x103, kShort, 1, 1},  // no compression
            {0x106, kShort, 1, 2},  // RGB
            {0x10A, kShort, 1, 1},
            {0x111, kLong, 1, pixels_at},
            {0x112, kShort, 1, 1},  // top row first
            {0x115, kShort, 1, 3},
            {0x116, kShort, 1, height},
            {0x117, kLong, 1, uint32_t(rgb.size())},
            {0x11C, kShort, 1, 1},
            {0x129, kShort, 2, uint32_t(page_++) | uint32_t(pages_) << 16},
            {0x13E, kRational, 2, white_at},
            {0x13F, kRational, 6, primaries_at},
        };
        put_le16(bytes_, entries);
        for (const Entry& e : directory) {
            put_le16(bytes_, e.tag);
            put_le16(bytes_, e.type);
            put_le32(bytes_, e.count);
            put_le32(bytes_, e.value);
        }
        link_at_ = bytes_.size();
        put_le32(bytes_, 0);

        for (int i = 0; i < 3; ++i) put_le16(bytes_, 8);
        // The encoder's fractions for x, y of red, green, blue, then of white.
        const uint32_t primaries[6][2] = {{5368709, 8388608}, {11072963, 33554432}, {5033165, 16777216},
                                          {5033165, 8388608}, {5033165, 33554432},  {16106127, 268435456}};
        const uint32_t white[2][2] = {{10492471, 33554432}, {689963, 2097152}};
        for (const auto& fraction : primaries) put_le32(bytes_, fraction[0]), put_le32(bytes_, fraction[1]);
        for (const auto& fraction : white) put_le32(bytes_, fraction[0]), put_le32(bytes_, fraction[1]);
        return *this;
    }

    FixtureBytes finish() { return bytes_; }

private:
    void patch_le32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = uint8_t(v >> (8 * i));
    }

    int pages_;
    int page_ = 0;
    size_t link_at_;  // where the next directory's offset goes
    FixtureBytes bytes_;
};

// An icon file of square 32-bit images, each given as its BGRA rows bottom
// row first, with an empty AND mask.
struct IconImage {
    uint32_t size;
    FixtureBytes bgra;
};

inline FixtureBytes icon_file(const std::vector<IconImage>& images)
{
    FixtureBytes out;
    put_le16(out, 0);
    put_le16(out, 1);  // an icon, not a cursor
    put_le16(out, uint32_t(images.size()));
    uint32_t image_at = uint32_t(6 + 16 * images.size());
    auto mask_size = [](uint32_t size) { return (size + 31) / 32 * 4 * size; };
    for (const IconImage& image : images) {
        uint32_t bytes = uint32_t(40 + image.bgra.size() + mask_size(image.size));
        out.insert(out.end(), {uint8_t(image.size), uint8_t(image.size), 0, 0});
        put_le16(out, 1);
        put_le16(out, 32);
        put_le32(out, bytes);
        put_le32(out, image_at);
        image_at += bytes;
    }
    for (const IconImage& image : images) {
        // The DIB's height covers the colour rows and the mask.
        for (uint32_t v : {40u, image.size, 2 * image.size}) put_le32(out, v);
        put_le16(out, 1);
        put_le16(out, 32);
        for (uint32_t v : {0u, uint32_t(image.bgra.size()), 0u, 0u, 0u, 0u}) put_le32(out, v);
        put_bytes(out, image.bgra);
        out.resize(out.size() + mask_size(image.size), 0);
    }
    return out;
}
