/*
 * Checks that picture files and byte buffers decode to the expected pixels, and that pictures
 * written out come back the same or nearly so. File tests go through a temporary file and the
 * codec picked by its extension; the BMP, TGA and PCX readers are also fed headers and bodies
 * built byte by byte in memory. Results land in a TestPicture and are compared as 0xRRGGBB colours
 * or table indexes, counted from the top left. Temporary files have fixed names and are removed at
 * the end of the test that wrote them, so two runs sharing a temp directory would overwrite each
 * other's files.
 */
#include "objects/media/image/image_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "objects/media/image/bmp_codec.h"
#include "objects/media/image/drawn_codecs.h"
#include "objects/media/image/image_filters.h"
#include "objects/media/image/tga_pcx_codecs.h"
#include "objects/media/image/tests/codec_fixtures.h"
#include "objects/media/image/tests/picture_fixtures.h"

namespace {

const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;
const uint32_t kPattern[4] = {R, G, B, W};  // the fixtures' 6 x 5 pattern: (x + 2y) % 4
// Two rows down the pattern repeats: row 0 begins red, green, blue, white and row 1 begins blue,
// white, red, green. Pixel (1, 1) gives (1 + 2) % 4 = 3, white.
uint32_t pattern(int x, int y) { return kPattern[(x + 2 * y) % 4]; }

std::string temp_path(const std::string& name) { return testing::TempDir() + "image_codecs_" + name; }

void write_file(const std::string& path, const void* data, size_t size)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // ASSERT_TRUE leaves only this function, so a calling test carries on after a failed open and
    // then fails again at its load.
    ASSERT_TRUE(out);
    std::fwrite(data, 1, size, out);
    std::fclose(out);
}

// Loads through the codec of the path's extension.
bool load(const std::string& path, TestPicture& picture, uint32_t background = 0xFFFFFF, int p5 = 0, int p6 = 0)
{
    // No codec for the extension counts as a failed load, and the picture is left untouched.
    auto codec = CreateImageCodec(path);
    if (!codec) return false;
    int done = codec->Load(path, &picture.data.header, &picture.data.bits, background, p5, p6);
    // A header must exist exactly when the load succeeds. The picture should therefore come in
    // empty, or an old header could be taken for the result of a failed load.
    EXPECT_EQ(done != 0, picture.data.header != nullptr);
    return done != 0;
}

bool save(const std::string& path, const TestPicture& picture, int quality)
{
    auto codec = CreateImageCodec(path);
    return codec && codec->Save(path, picture.data.header, picture.data.bits, quality);
}

// The colour of pixel (x, y from the top) of any 8- or 24-bit picture.
uint32_t color_at(const TestPicture& p, int x, int y)
{
    // Pictures of 1 or 4 bits go through UnpackTo8Bits in the tests before their colours are read
    // here.
    return p.info().biBitCount == 24 ? p.rgb(x, y) : p.entry(p.index(x, y));
}

// Compares the three colour bytes one at a time, with the tolerance included: at tolerance 3, red
// 0x30 against 0x33 passes and 0x30 against 0x34 fails. The top byte is ignored.
bool near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

// BMP file bytes: the 14-byte file header before the given info header,
// table and pixels.
std::vector<uint8_t> bmp_file(const std::vector<uint8_t>& rest)
{
    std::vector<uint8_t> out{'B', 'M'};
    // The size field covers the whole file, these 14 bytes included, and is stored low byte first.
    uint32_t size = uint32_t(14 + rest.size());
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(size >> (8 * k)));
    // With an offset of 0 the reader has to work out from the info header and table where the
    // pixels start.
    out.insert(out.end(), 8, 0);  // reserved words and a pixel offset of 0
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Appends the low byte first, as BMP needs whatever the host's byte order: 0xF800 becomes 00 F8 00
// 00.
void put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int k = 0; k < 4; ++k) v.push_back(uint8_t(x >> (8 * k)));
}
void put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

// Builds the 40-byte info header. A negative height keeps its two's complement form, so -2 is
// written as 0xFFFFFFFE and marks a picture stored top row first.
std::vector<uint8_t> info_header(int32_t width, int32_t height, uint16_t bit_count, uint32_t compression,
                                 uint32_t colors = 0)
{
    std::vector<uint8_t> v;
    put32(v, 40);
    put32(v, uint32_t(width));
    put32(v, uint32_t(height));
    put16(v, 1);
    put16(v, bit_count);
    put32(v, compression);
    put32(v, 0);
    put32(v, 0);
    put32(v, 0);
    // A count of 0 stands for the full table of the bit count, 256 entries at 8 bits; the broken
    // RLE file below depends on that.
    put32(v, colors);
    put32(v, 0);
    return v;
}

}  // namespace

TEST(ImageCodecs, ChoosesTheCodecByExtension)
{
    // Mixed case must not matter, so upper, lower and capitalised spellings are used.
    for (const char* path : {"a.JPG", "b.Tiff", "c.jpeg", "d.bmp", "e.gif", "f.tga", "g.tif", "h.png", "i.PCX"})
        EXPECT_TRUE(CreateImageCodec(path)) << path;
    // A dot inside a directory name does not start an extension, so "dir.png\file" finds no codec;
    // "a.jp" shows that a mere prefix of a known extension is not enough.
    for (const char* path : {"noextension", "x.xyz", "dir.png\\file", "a.jp"}) EXPECT_FALSE(CreateImageCodec(path)) << path;
    EXPECT_EQ(DefaultSaveQuality("a.PNG"), 5);
    EXPECT_EQ(DefaultSaveQuality("a.Jpeg"), 100);
    EXPECT_EQ(DefaultSaveQuality("a.bmp"), 0);
    // The BMP codec answers 1 frame even for a file that is not there, while GIF and TIFF answer 0
    // when they cannot read one.
    EXPECT_EQ(CreateImageCodec(temp_path("missing.bmp"))->GetFrameCount(temp_path("missing.bmp")), 1);
    EXPECT_EQ(CreateImageCodec(temp_path("missing.gif"))->GetFrameCount(temp_path("missing.gif")), 0);
    EXPECT_EQ(CreateImageCodec(temp_path("missing.tif"))->GetFrameCount(temp_path("missing.tif")), 0);
    EXPECT_FALSE(save(temp_path("out.gif"), TestPicture(), 0));
}

TEST(ImageCodecs, BmpRoundTripsEveryBitCount)
{
    // Six pixels a row leave unused space at each depth: 1 byte at 1 bit, 3 at 4 bits and 6 at 8
    // bits, padded to 4, 4 and 8. A mistake in the row length would shift the second row.
    struct Case {
        int bit_count;
        std::vector<int> indexes;
    } cases[] = {{1, {1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1}}, {4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                 {8, {200, 2, 3, 40, 5, 6, 7, 80, 9, 10, 11, 255}}};
    std::vector<uint32_t> table(256);
    // The three channels grow at different speeds, so swapped channels show up. Entry 255 comes to
    // 0x010100FD and is the one that needs the mask, which cuts it to 0x0100FD.
    for (int i = 0; i < 256; ++i) table[i] = uint32_t(i * 0x010203) & 0xFFFFFF;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit_count);
        TestPicture picture, back;
        make_indexed(picture, c.bit_count, 6, 2, c.indexes, table);
        ASSERT_TRUE(save(temp_path("round.bmp"), picture, 0));
        ASSERT_TRUE(load(temp_path("round.bmp"), back));
        // The stored depth is checked before UnpackTo8Bits, which changes it to 8.
        EXPECT_EQ(back.info().biBitCount, c.bit_count);
        ASSERT_TRUE(UnpackTo8Bits(back.data));
        for (int i = 0; i < 12; ++i) EXPECT_EQ(back.index(i % 6, i / 6), c.indexes[i]);
        // Just the entries that a table of the original depth holds are compared, since the test's
        // own table has 256 for all three cases.
        for (uint32_t i = 0; i < DibPaletteSize(c.bit_count); ++i) EXPECT_EQ(back.entry(int(i)), table[i]);
    }
    TestPicture rgb, back;
    // A row of 3 pixels takes 9 bytes and is padded to 12. The last pixel, 0x123456, has three
    // different channels, so a wrong byte order or a lost pad byte changes it.
    make_rgb(rgb, 3, 2, {R, G, B, W, K, 0x123456});
    ASSERT_TRUE(save(temp_path("round.bmp"), rgb, 0));
    ASSERT_TRUE(load(temp_path("round.bmp"), back));
    EXPECT_EQ(back.rgb(2, 1), 0x123456u);
    EXPECT_EQ(back.rgb(0, 0), R);
    std::remove(temp_path("round.bmp").c_str());
}

TEST(ImageCodecs, BmpReadsDeepTopDownAndCompressedForms)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int width, height, bit_count;
        std::vector<uint32_t> colors;  // from the top
    };
    std::vector<Case> cases;
    {
        // 5-6-5 bitfields, 2 x 1: red, blue.
        std::vector<uint8_t> v = info_header(2, 1, 16, kDibBitfields);
        // The three masks sit between the header and the pixels. A full 5-bit channel is 31 and
        // widens to 31 x 8 = 0xF8 with its low bits left at zero, so the expected red is 0xF80000
        // and not 0xFF0000.
        put32(v, 0xF800);
        put32(v, 0x07E0);
        put32(v, 0x001F);
        put16(v, 0xF800);
        put16(v, 0x001F);
        cases.push_back({"16-bit 5-6-5", bmp_file(v), 2, 1, 24, {0xF80000, 0x0000F8}});
    }
    {
        // 32 bits without masks, top-down, 1 x 2: green above red.
        std::vector<uint8_t> v = info_header(1, -2, 32, kDibRgb);
        // The height of -2 puts the first stored row at the top, so green is expected before red.
        put32(v, 0x0000FF00);
        put32(v, 0x00FF0000);
        cases.push_back({"32-bit top-down", bmp_file(v), 1, 2, 24, {G, R}});
    }
    {
        // 32-bit masks of all ones: moves of 32 bits or more leave nothing, 1 x 1.
        std::vector<uint8_t> v = info_header(1, 1, 32, kDibBitfields);
        // The first three words are the masks and the fourth is the pixel. Of 0x80402010 only the
        // top byte, 0x80, is expected to remain, in the blue channel.
        for (int k = 0; k < 4; ++k) put32(v, k < 3 ? 0xFFFFFFFF : 0x80402010);
        cases.push_back({"32-bit masks of 32 bits", bmp_file(v), 1, 1, 24, {0x000080}});
    }
    {
        // RLE8, 4 x 2: a run of 3, an absolute run of 3 on the second row.
        std::vector<uint8_t> v = info_header(4, 2, 8, 1, 3);
        for (uint32_t c : {K, R, G}) put32(v, c);
        // Rows come bottom first. 3,1 draws index 1 three times and 0,0 ends the row, so its
        // fourth pixel stays at index 0, black. 0,3 then copies 2, 1, 2 followed by a pad byte
        // that makes the data even, and 0,1 ends the picture.
        for (uint8_t b : {3, 1, 0, 0, 0, 3, 2, 1, 2, 0, 0, 1}) v.push_back(b);
        cases.push_back({"rle8", bmp_file(v), 4, 2, 8, {G, R, G, K, R, R, R, K}});
    }
    {
        // RLE4, 5 x 1: a run of 3 alternating nibbles, an absolute run of 2.
        std::vector<uint8_t> v = info_header(5, 1, 4, 2, 3);
        for (uint32_t c : {K, R, G}) put32(v, c);
        // 3,0x12 draws the nibbles 1, 2, 1. 0,3 copies three nibbles, 2, 1 and 2, from 0x21 0x20,
        // but the row has only 5 pixels, so the last one falls outside and is dropped.
        for (uint8_t b : {3, 0x12, 0, 3, 0x21, 0x20, 0, 1}) v.push_back(b);
        cases.push_back({"rle4", bmp_file(v), 5, 1, 4, {R, G, R, G, R}});
    }
    {
        // The core header with three-byte table entries, 1 bit, 2 x 1.
        std::vector<uint8_t> v;
        // This older header has 12 bytes: its size, then width, height, planes and bit count as
        // 16-bit words. Its table entries have no fourth byte.
        put32(v, 12);
        put16(v, 2);
        put16(v, 1);
        put16(v, 1);
        put16(v, 1);
        for (uint8_t b : {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}) v.push_back(b);  // red, blue
        // The one pixel byte is 0x40, bits 01: pixel 0 takes entry 0, red, and pixel 1 entry 1,
        // blue. The other three bytes pad the row to 4.
        put32(v, 0x40);
        cases.push_back({"core header", bmp_file(v), 2, 1, 1, {R, B}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPicture picture;
        ASSERT_TRUE(ReadBmpData(c.file.data(), c.file.size(), &picture.data.header, &picture.data.bits));
        ASSERT_EQ(picture.width(), c.width);
        ASSERT_EQ(picture.height(), c.height);
        EXPECT_EQ(picture.info().biBitCount, c.bit_count);
        // Whatever the file used, the result in memory is uncompressed, because the masks and runs
        // are resolved while reading.
        EXPECT_EQ(picture.info().biCompression, kDibRgb);
        if (c.bit_count < 8) {
            ASSERT_TRUE(UnpackTo8Bits(picture.data));
        }
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) EXPECT_EQ(color_at(picture, x, y), c.colors[y * c.width + x]) << x << "," << y;
    }
}

TEST(ImageCodecs, BrokenBmpFilesFailCleanly)
{
    std::vector<uint8_t> v = info_header(4, 4, 24, kDibRgb);
    // A row of 4 pixels takes 12 bytes, so four rows need 48 and the whole file has 14 + 40 + 48 =
    // 102 bytes.
    v.insert(v.end(), 4 * 12, 0x7F);
    std::vector<uint8_t> good = bmp_file(v);
    // Cuts the file at every length from 0 to 101, so the end falls once at each byte of the
    // headers and the pixels.
    for (size_t size = 0; size < good.size(); ++size) {
        // The outputs start as non-null pointers, so finding null afterwards proves that the
        // reader cleared them on failure.
        void* header = &size;
        void* bits = &size;
        EXPECT_FALSE(ReadBmpData(good.data(), size, &header, &bits)) << size;
        EXPECT_EQ(header, nullptr);
        EXPECT_EQ(bits, nullptr);
    }
    void* header;
    void* bits;
    std::vector<uint8_t> bad = good;
    bad[0] = 'X';
    EXPECT_FALSE(ReadBmpData(bad.data(), bad.size(), &header, &bits));
    // The header asks for 60000 x 60000 x 3 bytes, over 10 GB, with no pixel data behind it.
    std::vector<uint8_t> huge = bmp_file(info_header(60000, 60000, 24, kDibRgb));
    EXPECT_FALSE(ReadBmpData(huge.data(), huge.size(), &header, &bits));
    std::vector<uint8_t> rle = bmp_file(info_header(2, 2, 8, 1));
    // Adds the zeroed table of 256 four-byte entries that a colour count of 0 calls for, so that
    // the failure comes from the run and not from a missing table.
    rle.resize(rle.size() + 256 * 4);
    rle.push_back(0);
    rle.push_back(5);  // an absolute run of 5 with no bytes behind it
    EXPECT_FALSE(ReadBmpData(rle.data(), rle.size(), &header, &bits));
}

// Rows wider than a 32-bit size_t can hold: the program we ship must refuse
// them before it allocates or converts anything (a 64-bit build refuses them
// by the picture size limit alone).
TEST(ImageCodecs, BmpRowsTooWideForMemoryFailBeforeAnyPixel)
{
    // At this width a 24- or 32-bit row passes 4 GiB by itself. A 16-bit row is 0xFFFFFFFE bytes
    // and only its padding to 4 takes it to 2^32. An 8-bit row pads to 0x80000000, which still
    // fits, but two such rows make 2^32.
    struct Case {
        const char* name;
        uint16_t bit_count;
        uint32_t compression;
    } cases[] = {{"24-bit", 24, kDibRgb}, {"32-bit", 32, kDibRgb}, {"32-bit bitfields", 32, kDibBitfields},
                 {"16-bit bitfields", 16, kDibBitfields}, {"8-bit", 8, kDibRgb}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> v = info_header(0x7FFFFFFF, 2, c.bit_count, c.compression);
        // Bitfield files need three masks ahead of the pixels: 5-6-5 for 16 bits, 8-8-8 for 32.
        if (c.compression == kDibBitfields)
            for (uint32_t mask : {c.bit_count == 16 ? 0xF800u : 0xFF0000u, c.bit_count == 16 ? 0x07E0u : 0xFF00u,
                                  c.bit_count == 16 ? 0x001Fu : 0xFFu})
                put32(v, mask);
        // The full 256-entry table keeps the 8-bit file from being refused for a short table
        // instead of for its width.
        if (c.bit_count == 8) v.insert(v.end(), 1024, 0);
        v.insert(v.end(), 4096, 0x5A);  // far fewer pixel bytes than the header claims
        std::vector<uint8_t> file = bmp_file(v);
        void* header = &v;
        void* bits = &v;
        EXPECT_FALSE(ReadBmpData(file.data(), file.size(), &header, &bits));
        EXPECT_EQ(header, nullptr);
        EXPECT_EQ(bits, nullptr);
    }
}

TEST(ImageCodecs, JpegColourGrayAndCmyk)
{
    TestPicture rgb, back;
    // One flat colour over a single 8 x 8 block has no detail to lose, so rounding is the main
    // error left and a tolerance of 3 is enough.
    make_rgb(rgb, 8, 8, std::vector<uint32_t>(64, 0x3060C0));
    ASSERT_TRUE(save(temp_path("colour.jpg"), rgb, 100));
    ASSERT_TRUE(load(temp_path("colour.jpg"), back));
    EXPECT_EQ(back.info().biBitCount, 24);
    EXPECT_TRUE(near(back.rgb(3, 3), 0x3060C0, 3)) << std::hex << back.rgb(3, 3);

    // With this ramp an index equals its gray level, so index 0x50 means gray 0x50. The loaded
    // picture must stay at 8 bits and carry such a ramp too: entry 200 is 0xC8C8C8.
    std::vector<uint32_t> ramp(256);
    for (int i = 0; i < 256; ++i) ramp[i] = uint32_t(i * 0x010101);
    TestPicture gray, gray_back;
    make_indexed(gray, 8, 8, 8, std::vector<int>(64, 0x50), ramp);
    ASSERT_TRUE(save(temp_path("gray.jpg"), gray, 100));
    ASSERT_TRUE(load(temp_path("gray.jpg"), gray_back));
    EXPECT_EQ(gray_back.info().biBitCount, 8);
    EXPECT_EQ(gray_back.entry(200), 0xC8C8C8u);
    EXPECT_NEAR(gray_back.index(4, 4), 0x50, 2);

    write_file(temp_path("cmyk.jpg"), kCmykJpeg.data(), kCmykJpeg.size());
    TestPicture cmyk;
    // The CMYK picture must arrive converted to RGB. The tolerance of 40 allows for compression
    // and conversion loss, yet any two of the four pattern colours differ by 255 in at least one
    // channel, so they cannot be confused.
    ASSERT_TRUE(load(temp_path("cmyk.jpg"), cmyk));
    EXPECT_EQ(cmyk.width(), 6);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_TRUE(near(cmyk.rgb(x, y), pattern(x, y), 40)) << x << "," << y << std::hex << " " << cmyk.rgb(x, y);
    for (const char* name : {"colour.jpg", "gray.jpg", "cmyk.jpg"}) std::remove(temp_path(name).c_str());
}

TEST(ImageCodecs, PngTransparencyAndRoundTrips)
{
    write_file(temp_path("alpha.png"), kPalettePngWithTransparency.data(), kPalettePngWithTransparency.size());
    write_file(temp_path("bkgd.png"), kPngWithBackgroundChunk.data(), kPngWithBackgroundChunk.size());
    // A COLORREF has red in its low byte, the reverse of the colours compared here, so background
    // 0xFF0000 is expected as B. For bkgd.png the colour in the file wins over the one passed in:
    // blue is asked for and 0xFF00FF comes out.
    struct Case {
        const char* name;
        uint32_t background;  // COLORREF
        uint32_t transparent;
    } cases[] = {{"alpha.png", 0xFF0000, B}, {"alpha.png", 0x0000FF, R}, {"bkgd.png", 0xFF0000, 0xFF00FF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPicture picture;
        ASSERT_TRUE(load(temp_path(c.name), picture, c.background));
        EXPECT_EQ(picture.info().biBitCount, 24);
        // The green pixels of the pattern are the transparent ones and take the background; the
        // rest keep their colours.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(picture.rgb(x, y), pattern(x, y) == G ? c.transparent : pattern(x, y)) << x << "," << y;
    }

    TestPicture rgb, back;
    make_rgb(rgb, 3, 2, {R, G, B, W, K, 0x123456});
    ASSERT_TRUE(save(temp_path("round.png"), rgb, 5));
    ASSERT_TRUE(load(temp_path("round.png"), back));
    EXPECT_EQ(back.rgb(2, 1), 0x123456u);
    EXPECT_EQ(back.rgb(0, 0), R);

    TestPicture indexed, indexed_back;
    // Indexes 2, 0, 1 into red, green, blue must come back as blue, red, green, which shows that
    // the table was saved along with the pixels.
    make_indexed(indexed, 4, 3, 1, {2, 0, 1}, {R, G, B});
    ASSERT_TRUE(save(temp_path("round.png"), indexed, 9));
    ASSERT_TRUE(load(temp_path("round.png"), indexed_back));
    EXPECT_EQ(indexed_back.rgb(0, 0), B);
    EXPECT_EQ(indexed_back.rgb(2, 0), G);
    // Interlaced: the eight-colour pattern (x * x + 3y + x * y) % 8.
    const uint32_t eight[8] = {R, G, B, W, K, 0xFFFF00, 0x00FFFF, 0x804020};
    write_file(temp_path("interlaced.png"), kInterlacedPng.data(), kInterlacedPng.size());
    TestPicture interlaced;
    ASSERT_TRUE(load(temp_path("interlaced.png"), interlaced));
    // PNG interlacing spreads the pixels of each 8 x 8 tile over seven passes, so 16 x 16 covers
    // two tiles each way. Pixel (3, 2) gives (9 + 6 + 6) % 8 = 5, which is 0xFFFF00.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(interlaced.rgb(x, y), eight[(x * x + 3 * y + x * y) % 8]) << x << "," << y;
    for (const char* name : {"alpha.png", "bkgd.png", "round.png", "interlaced.png"}) std::remove(temp_path(name).c_str());
}

TEST(ImageCodecs, TiffPages)
{
    write_file(temp_path("two.tif"), kTwoPageTiff.data(), kTwoPageTiff.size());
    EXPECT_EQ(CreateImageCodec(temp_path("two.tif"))->GetFrameCount(temp_path("two.tif")), 2);
    TestPicture first, second, none;
    // The last argument picks the page, counted from 0. With two pages, 0 and 1 load and 2 must
    // fail.
    ASSERT_TRUE(load(temp_path("two.tif"), first, 0, 0));
    ASSERT_TRUE(load(temp_path("two.tif"), second, 0, 1));
    EXPECT_FALSE(load(temp_path("two.tif"), none, 0, 2));
    EXPECT_EQ(first.width(), 6);
    EXPECT_EQ(second.height(), 10);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(first.rgb(x, y), pattern(x, y)) << x << "," << y;
    EXPECT_EQ(second.rgb(0, 1), G);  // the 3 x 10 pattern is y % 4
    std::remove(temp_path("two.tif").c_str());
}

TEST(ImageCodecs, TgaOrientationsAndRuns)
{
    // Builds the 18-byte TGA header, then the colour map, then the body. A non-empty map sets the
    // flag in the second byte, and its length is given in three-byte entries, so 6 bytes count as
    // 2.
    auto tga = [](int type, int width, int height, int depth, int descriptor, std::vector<uint8_t> body,
                  std::vector<uint8_t> map = {}) {
        std::vector<uint8_t> v{0, uint8_t(map.empty() ? 0 : 1), uint8_t(type), 0, 0};
        put16(v, uint16_t(map.size() / 3));
        v.push_back(24);
        put16(v, 0);
        put16(v, 0);
        put16(v, uint16_t(width));
        put16(v, uint16_t(height));
        v.push_back(uint8_t(depth));
        v.push_back(uint8_t(descriptor));
        v.insert(v.end(), map.begin(), map.end());
        v.insert(v.end(), body.begin(), body.end());
        return v;
    };
    // 2 x 2, file rows bottom first: red, green / blue, white (B, G, R bytes).
    std::vector<uint8_t> raw{0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    // Descriptor bit 0x20 puts the first stored row at the top and 0x10 reverses each row. With
    // neither, the second stored row, blue and white, comes out on top. In the run case 130 means
    // 130 - 127 = 3 greens for the bottom row, and the packet byte 1 means two plain pixels, blue
    // and red, for the top one.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<uint32_t> colors;  // from the top
    } cases[] = {
        {"bottom-up", tga(2, 2, 2, 24, 0, raw), {B, W, R, G}},
        {"top-down", tga(2, 2, 2, 24, 0x20, raw), {R, G, B, W}},
        {"right to left", tga(2, 2, 2, 24, 0x10, raw), {W, B, G, R}},
        {"16-bit", tga(2, 2, 1, 16, 0, {0x00, 0x7C, 0x1F, 0x00}), {0xF80000, 0x0000F8}},
        {"colour map", tga(1, 2, 1, 8, 0, {1, 0}, {0, 0, 255, 255, 0, 0}), {B, R}},
        // One run of 3 for a row of 2 drops its third pixel; the next row starts afresh.
        {"rle", tga(10, 2, 2, 24, 0, {130, 0, 255, 0, 1, 255, 0, 0, 0, 0, 255}), {B, R, G, G}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPicture picture;
        ASSERT_TRUE(ReadTgaData(c.file.data(), c.file.size(), &picture.data.header, &picture.data.bits));
        // The pictures here are all 2 pixels wide, so i % 2 is the column and i / 2 the row.
        for (size_t i = 0; i < c.colors.size(); ++i)
            EXPECT_EQ(color_at(picture, int(i % 2), int(i / 2)), c.colors[i]) << i;
    }
    // The run promises a three-byte pixel, but the data ends after two bytes of it.
    std::vector<uint8_t> short_rle = tga(10, 2, 2, 24, 0, {130, 0, 255});
    void* header;
    void* bits;
    EXPECT_FALSE(ReadTgaData(short_rle.data(), short_rle.size(), &header, &bits));
    std::vector<uint8_t> bad_type = tga(4, 2, 2, 24, 0, raw);
    EXPECT_FALSE(ReadTgaData(bad_type.data(), bad_type.size(), &header, &bits));
}

TEST(ImageCodecs, PcxPlanesAndRuns)
{
    // Builds the 128-byte PCX header and appends the body. Bytes 8 and 10 hold the last column and
    // row, not the size, so a width of 2 is stored as 1. Only low bytes are set, which is enough
    // for these tiny pictures.
    auto pcx = [](int bpp, int planes, int width, int height, int bytes_per_line, std::vector<uint8_t> body) {
        std::vector<uint8_t> v(128, 0);
        v[0] = 10;
        v[1] = 5;
        v[2] = 1;
        v[3] = uint8_t(bpp);
        v[8] = uint8_t(width - 1);
        v[10] = uint8_t(height - 1);
        const uint8_t palette[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        // Fills the first four of the header's 16 colours with red, green, blue and white; the
        // others stay black.
        std::copy(palette, palette + sizeof palette, v.begin() + 16);
        v[65] = uint8_t(planes);
        v[66] = uint8_t(bytes_per_line);
        v.insert(v.end(), body.begin(), body.end());
        return v;
    };
    // 24 bits, 2 x 1: red plane (run of 2 x 255), green plane 0 0, blue plane 0 255.
    std::vector<uint8_t> rgb = pcx(8, 3, 2, 1, 2, {0xC2, 255, 0xC2, 0, 0, 0xC1, 255});
    // 4 planes of 1 bit, 2 x 1: pixel 0 = 1 (plane 0), pixel 1 = 2 + 4 (planes 1, 2).
    std::vector<uint8_t> planar = pcx(1, 4, 2, 1, 1, {0x80, 0x40, 0x40, 0x00});
    // 8 bits, 3 x 1, a run cut at the row's end, the palette at the end.
    std::vector<uint8_t> eight = pcx(8, 1, 3, 1, 3, {0xC5, 2, 0x0C});
    // The 768 bytes are 256 entries of three bytes, and they follow the 0x0C marker that ends the
    // body.
    eight.insert(eight.end(), 768, 0);
    eight[eight.size() - 768 + 6] = 0x11;  // entry 2: red 0x11
    // Bytes from 0xC0 up are run counts, so a single 255 has to be written as 0xC1, 255. In the
    // planar picture pixel 0 has index 1, green from the header, and pixel 1 has index 6, which is
    // black. In the 8-bit one 0xC5 asks for five pixels, but the row holds only three.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int bit_count;
        std::vector<uint32_t> colors;
    } cases[] = {
        {"24-bit", rgb, 24, {R, 0xFF00FF}},
        {"4 planes", planar, 4, {G, 0x000000}},
        {"8-bit", eight, 8, {0x110000, 0x110000, 0x110000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPicture picture;
        ASSERT_TRUE(ReadPcxData(c.file.data(), c.file.size(), &picture.data.header, &picture.data.bits));
        EXPECT_EQ(picture.info().biBitCount, c.bit_count);
        if (c.bit_count < 8) {
            ASSERT_TRUE(UnpackTo8Bits(picture.data));
        }
        for (size_t i = 0; i < c.colors.size(); ++i) EXPECT_EQ(color_at(picture, int(i), 0), c.colors[i]) << i;
    }
    void* header;
    void* bits;
    std::vector<uint8_t> wrong = rgb;
    // The same 24-bit data with 3 in place of 5 in the version byte must be refused.
    wrong[1] = 3;
    EXPECT_FALSE(ReadPcxData(wrong.data(), wrong.size(), &header, &bits));
}

TEST(ImageCodecs, RenderSizesAreLimited)
{
    // The longer side is brought down to 4000 and the other follows in proportion, rounded down:
    // 3000 x 9000 gives 3000 x 4000 / 9000 = 1333. A picture already within the limit keeps its
    // size.
    struct Case {
        int width, height, limited_width, limited_height;
    } cases[] = {{10000, 5000, 4000, 2000}, {3000, 9000, 1333, 4000}, {800, 600, 800, 600}};
    for (const Case& c : cases) {
        int w = c.width, h = c.height;
        LimitRenderSize(w, h);
        EXPECT_EQ(w, c.limited_width);
        EXPECT_EQ(h, c.limited_height);
    }
}

#ifdef _WIN32
TEST(ImageCodecs, IconsRenderAtTheAskedSizeOnTheBackground)
{
    write_file(temp_path("pat.ico"), kIcon16And32.data(), kIcon16And32.size());
    TestPicture small, large, none;
    ASSERT_TRUE(load(temp_path("pat.ico"), small, 0xFFFFFF, 16, 16));
    ASSERT_TRUE(load(temp_path("pat.ico"), large, 0xFF0000, 32, 32));
    // For icons the last two arguments are the wanted width and height, and a width of 0 is
    // refused.
    EXPECT_FALSE(load(temp_path("pat.ico"), none, 0xFFFFFF, 0, 16));
    EXPECT_EQ(small.width(), 16);
    EXPECT_EQ(large.height(), 32);
    EXPECT_EQ(large.info().biBitCount, 24);
    std::remove(temp_path("pat.ico").c_str());

    // These are the first 64 bytes of an icon under a metafile name, so the codec is found but the
    // data must be turned down.
    write_file(temp_path("plain.wmf"), kIcon16And32.data(), 64);  // neither placeable nor enhanced
    EXPECT_FALSE(load(temp_path("plain.wmf"), none));
    std::remove(temp_path("plain.wmf").c_str());
}
#endif
