/*
 * Checks the GIF decoder against two sources: fixture files with known patterns, and files the
 * tests build themselves code by code. Bytes go through decode() into a GifFile, images_of() picks
 * the pictures out of its records, and the tests compare pixels either as colours or as raw
 * indexes. The later tests feed it short, corrupt and oversized input and pin down which cases
 * still give a file, which give null and which throw GifAbort.
 */
#include "objects/media/image/gif_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "objects/media/image/tests/gif_builder.h"
#include "objects/media/image/tests/gif_fixtures.h"

namespace {

// The fixtures' palette, as 0x00RRGGBB, and their patterns.
const uint32_t kColors[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFF00, 0x00FFFF, 0x804020};
int small_pattern(int x, int y) { return (x + 2 * y) % 4; }
int wide_pattern(int x, int y) { return (x * x + 3 * y + x * y) % 8; }
int tall_pattern(int, int y) { return y % 4; }

std::unique_ptr<GifFile> decode(const std::vector<uint8_t>& bytes) { return ReadGifData(bytes.data(), bytes.size()); }

// The pointers are borrowed from the file's records, so the file must outlive the list.
std::vector<const GifImage*> images_of(const GifFile& file)
{
    std::vector<const GifImage*> images;
    for (const GifRecord& record : file.records)
        if (record.introducer == kGifImageIntroducer) images.push_back(record.image.get());
    return images;
}

const GifColorTable& table_of(const GifFile& file, const GifImage& image)
{
    return image.local_table ? image.table : file.screen.table;
}

// Compares colours, not indexes, because an encoder may order its palette in its own way, as the
// 16 x 16 fixture does. A failed ASSERT leaves only this helper; the calling test goes on.
void expect_pattern(const GifFile& file, const GifImage& image, int width, int height,
                    const std::function<int(int, int)>& pattern)
{
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    const GifColorTable& table = table_of(file, image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t index = image.row(y)[x];
            // Guards the table read on the next line.
            ASSERT_LT(index, table.count);
            EXPECT_EQ(table.entries[index], kColors[pattern(x, y)]) << "pixel " << x << ", " << y;
        }
}

// Has a table of only four colours. Tests that put higher indexes in the picture compare the
// indexes and never look up a colour.
std::vector<uint8_t> one_image_file(GifBuilder::Image image, uint16_t width, uint16_t height, bool trailer = true)
{
    return GifBuilder(width, height, {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00}).image(image).finish(trailer);
}

}  // namespace

TEST(GifDecoder, ReadsFilesOfAnIndependentEncoder)
{
    struct Case {
        const char* name;
        std::unique_ptr<GifFile> file;
        const char* version;
        int width, height;
        bool interlaced;
        std::function<int(int, int)> pattern;
    };
    Case cases[] = {
        {"GIF87a", decode(kSmall87), "GIF87a", 6, 5, false, small_pattern},
        {"GIF89a", decode(kPattern89), "GIF89a", 16, 16, false, wide_pattern},
        {"interlaced", decode(kTallInterlaced), "GIF89a", 3, 10, true, tall_pattern},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.file);
        EXPECT_STREQ(c.file->signature, c.version);
        EXPECT_EQ(c.file->screen.width, c.width);
        EXPECT_EQ(c.file->screen.height, c.height);
        auto images = images_of(*c.file);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0]->interlaced, c.interlaced);
        expect_pattern(*c.file, *images[0], c.width, c.height, c.pattern);
    }
}

TEST(GifDecoder, KeepsTheGraphicControlExtensionBeforeItsImage)
{
    auto file = decode(kTransparent);
    ASSERT_TRUE(file);
    // The extension and the picture are separate records, in file order.
    ASSERT_EQ(file->records.size(), 2u);
    const GifRecord& control = file->records[0];
    ASSERT_EQ(control.introducer, kGifExtensionIntroducer);
    EXPECT_EQ(control.extension->label, 0xF9);
    ASSERT_EQ(control.extension->blocks.size(), 1u);
    const std::vector<uint8_t>& block = control.extension->blocks[0];
    ASSERT_EQ(block.size(), 4u);
    ASSERT_TRUE(block[0] & 1);
    // The flag in bit 0 of the first byte says that the last byte is a transparent index. In this
    // fixture it is 3: pixel (1, 0) has pattern value 1, green, and is stored as 3, while a blue
    // pixel is stored as 1 and looked up in the table.
    uint8_t transparent = block[3];
    const GifImage& image = *file->records[1].image;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            bool green = kColors[small_pattern(x, y)] == 0x00FF00;
            EXPECT_EQ(image.row(y)[x] == transparent, green) << x << ", " << y;
            if (!green) {
                EXPECT_EQ(file->screen.table.entries[image.row(y)[x]], kColors[small_pattern(x, y)]);
            }
        }
}

TEST(GifDecoder, ListsEveryFrameInFileOrder)
{
    auto file = decode(kTwoFrames);
    ASSERT_TRUE(file);
    auto images = images_of(*file);
    ASSERT_EQ(images.size(), 2u);
    expect_pattern(*file, *images[0], 6, 5, small_pattern);
    // This frame is taller than the 6 x 5 screen, and all ten of its rows are expected.
    expect_pattern(*file, *images[1], 3, 10, tall_pattern);
}

TEST(GifDecoder, AcceptsAnyVersionAfterGifAndRefusesOtherFiles)
{
    std::vector<uint8_t> odd = GifBuilder(2, 1, {0, 0xFFFFFF}, "GIFxyz")
                                   .image({0, 0, 2, 1, false, {}, 2, gif_pack(2, gif_lzw_codes(2, {1, 0}))})
                                   .finish();
    auto file = decode(odd);
    ASSERT_TRUE(file);
    EXPECT_STREQ(file->signature, "GIFxyz");
    EXPECT_EQ(images_of(*file)[0]->row(0)[0], 1);

    // Only the first three bytes decide: "GIX" is refused with a null result, as is empty input,
    // and neither throws.
    odd[2] = 'X';
    EXPECT_FALSE(decode(odd));
    EXPECT_FALSE(ReadGifData(nullptr, 0));
}

TEST(GifDecoder, PlacesInterlacedRowsByPass)
{
    // Row k of the code stream holds the value k; the passes visit rows
    // 0, 8; 4; 2, 6; 1, 3, 5, 7, 9.
    std::vector<uint8_t> pixels{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    GifBuilder::Image image{0, 0, 1, 10, true, {}, 4, gif_pack(4, gif_lzw_codes(4, pixels))};
    auto file = decode(one_image_file(image, 1, 10));
    ASSERT_TRUE(file);
    // Indexed by row: the second row in the stream, value 1, lands on row 8, and the sixth, value
    // 5, on row 1.
    const int expected[10] = {0, 5, 3, 6, 2, 7, 4, 8, 1, 9};
    const GifImage& decoded = *images_of(*file)[0];
    for (int y = 0; y < 10; ++y) EXPECT_EQ(decoded.row(y)[0], expected[y]) << "row " << y;
}

TEST(GifDecoder, DecodesTheCodeBeingDefined)
{
    GifCodePacker packer(2);
    packer.code(packer.clear_code());
    packer.code(1);
    // After the clear code the first free entry is 6, and a decoder can only complete it once the
    // next code arrives. The three codes give 1 + 2 + 3 pixels, just the width of the row.
    packer.code(6);  // not yet in the table: "1" plus its own first pixel
    packer.code(7);  // now "1 1 1"
    packer.code(packer.end_code());
    auto file = decode(one_image_file({0, 0, 6, 1, false, {}, 2, packer.finish()}, 6, 1));
    ASSERT_TRUE(file);
    const uint8_t* row = images_of(*file)[0]->row(0);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(row[x], 1) << x;
}

TEST(GifDecoder, RoundTripsLargeNoisyPicturesThroughTableResets)
{
    // A fixed seed and a plain remainder give the same picture with any standard library; the
    // library's distributions would not promise that.
    std::mt19937 random(7);
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
        const int width = 203, height = 97;
        std::vector<uint8_t> rows(size_t(width) * height);
        for (uint8_t& p : rows) p = uint8_t(random() % 256);
        // The code stream carries the rows in pass order.
        std::vector<uint8_t> stream;
        // First row and step of each interlace pass; a progressive picture makes one pass over the
        // rows in order.
        const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
            for (int y = interlaced ? starts[pass] : 0; y < height; y += interlaced ? steps[pass] : 1)
                stream.insert(stream.end(), rows.begin() + y * width, rows.begin() + (y + 1) * width);
        std::vector<uint32_t> codes = gif_lzw_codes(8, stream);
        // Makes sure the picture is big enough for its purpose: besides the opening clear code
        // (256) there must be at least two more. The table has room for 3838 strings, and 19691
        // noisy pixels fill it several times.
        ASSERT_GT(std::count(codes.begin(), codes.end(), 256u), 2);
        auto file = decode(one_image_file({0, 0, width, height, interlaced, {}, 8, gif_pack(8, codes)}, width, height));
        ASSERT_TRUE(file);
        const GifImage& image = *images_of(*file)[0];
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(0, memcmp(image.row(y), rows.data() + y * width, width)) << "row " << y;
    }
}

TEST(GifDecoder, AFullTableWithoutClearKeepsOneCodePerRow)
{
    GifCodePacker packer(2);
    // No clear code comes first; the packer starts at the 3-bit width anyway. The width grows
    // during the loop and stays at 12 bits from the 2044th code on. Each string stored is "1 1",
    // since a 1 always follows a 1.
    for (int i = 0; i < 4092; ++i) packer.code(1);  // the 4092nd code fills the table
    packer.code(7);                                 // "1 1" for row 1
    packer.code(7);                                 // and for row 2
    packer.code(3);
    auto file = decode(one_image_file({0, 0, 4096, 3, false, {}, 2, packer.finish()}, 4096, 3));
    ASSERT_TRUE(file);
    const GifImage& image = *images_of(*file)[0];
    // The rest of row 0 stays zero, although more codes follow: each 7 goes to the start of a row
    // of its own and fills two pixels there.
    for (int x = 0; x < 4096; ++x) ASSERT_EQ(image.row(0)[x], x < 4092 ? 1 : 0) << x;
    for (int y = 1; y < 3; ++y)
        for (int x = 0; x < 4096; ++x) ASSERT_EQ(image.row(y)[x], x < 2 ? 1 : 0) << y << ", " << x;
}

TEST(GifDecoder, DataEndingEarlyLeavesZerosAndReadsOn)
{
    GifCodePacker packer(2);
    packer.code(packer.clear_code());
    // Five pixels for a picture of sixteen, and no end code. The codes take 20 bits, so the last
    // byte ends in four zero bits; even read as one more code they give index 0, the same as an
    // unfilled pixel.
    for (int i = 0; i < 5; ++i) packer.code(2);
    GifBuilder::Image first{0, 0, 4, 4, false, {}, 2, packer.finish()};
    GifBuilder::Image second{0, 0, 2, 1, false, {}, 2, gif_pack(2, gif_lzw_codes(2, {3, 1}))};
    std::vector<uint8_t> bytes = GifBuilder(4, 4, {0, 0xFF, 0xFF00, 0xFF0000}).image(first).image(second).finish();
    auto file = decode(bytes);
    ASSERT_TRUE(file);
    auto images = images_of(*file);
    ASSERT_EQ(images.size(), 2u);
    // The pixels lie row after row, so the fifth one is the start of row 1.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(images[0]->pixels[i], i < 5 ? 2 : 0) << i;
    EXPECT_EQ(images[1]->row(0)[0], 3);
    EXPECT_EQ(images[1]->row(0)[1], 1);
}

TEST(GifDecoder, AFileWithoutTrailerKeepsWhatWasRead)
{
    GifBuilder::Image image{0, 0, 3, 1, false, {}, 2, gif_pack(2, gif_lzw_codes(2, {1, 2, 3}))};
    std::vector<uint8_t> bytes = GifBuilder(3, 1, {0, 1, 2, 3}).image(image).image(image).finish(false);
    auto file = decode(bytes);
    ASSERT_TRUE(file);
    // The data simply stops after the second picture, and both must be there.
    ASSERT_EQ(images_of(*file).size(), 2u);
    EXPECT_EQ(images_of(*file)[1]->row(0)[2], 3);
}

TEST(GifDecoder, CorruptDataNeverFailsTheFile)
{
    // Codes past the table, a code size no GIF can have, garbage records.
    GifCodePacker packer(2);
    packer.code(packer.clear_code());
    packer.code(1);
    // The next free entry is 6, so 7 has no meaning yet. The pixel before it is kept and the rest
    // of the row stays zero.
    packer.code(7);  // neither defined nor the one being defined
    GifBuilder::Image wild{0, 0, 4, 1, false, {}, 2, packer.finish()};
    // The bytes are given by hand because the packer cannot shift by 200. The picture must come
    // out blank and its data be skipped, or the good one after it would not be found.
    GifBuilder::Image wide_codes{0, 0, 4, 1, false, {}, 200, {0xFF, 0xFF, 0xFF}};
    GifBuilder::Image good{0, 0, 2, 1, false, {}, 2, gif_pack(2, gif_lzw_codes(2, {3, 3}))};
    std::vector<uint8_t> bytes = GifBuilder(4, 1, {0, 1, 2, 3}).image(wild).image(wide_codes).image(good).finish();
    auto file = decode(bytes);
    ASSERT_TRUE(file);
    auto images = images_of(*file);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0]->row(0)[0], 1);
    EXPECT_EQ(images[0]->row(0)[1], 0);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(images[1]->row(0)[x], 0);
    EXPECT_EQ(images[2]->row(0)[1], 3);
}

TEST(GifDecoder, TruncatedFilesDecodeWhatTheyHold)
{
    for (size_t size = 0; size < kTwoFrames.size(); ++size) {
        auto file = ReadGifData(kTwoFrames.data(), size);
        // Every shorter length is tried. From the three letters "GIF" on there is a file, even if
        // the header is cut off; below that the result is null.
        EXPECT_EQ(bool(file), size >= 3) << size;
    }
}

TEST(GifDecoder, PicturesBeyondTheMemoryBudgetAbort)
{
    // The file is tiny: the size comes from the picture's header alone, and 65535 x 65535 is over
    // 4.29 thousand million pixels. The answer must be an exception, not a null file.
    GifBuilder::Image huge{0, 0, 65535, 65535, false, {}, 2, {}};
    EXPECT_THROW(decode(one_image_file(huge, 10, 10)), GifAbort);
}

TEST(GifDecoder, ReadsFilesAndAbortsOnMissingOnes)
{
    std::string path = testing::TempDir() + "gif_decoder_test.gif";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(kPattern89.data(), 1, kPattern89.size(), out);
    // Closing flushes the buffered bytes, so it has to come before the decoder opens the file.
    std::fclose(out);
    auto file = ReadGifFile(path);
    ASSERT_TRUE(file);
    expect_pattern(*file, *images_of(*file)[0], 16, 16, wide_pattern);
    std::remove(path.c_str());
    // The same path, now removed: a missing file throws, unlike unrecognised bytes in memory,
    // which give null.
    EXPECT_THROW(ReadGifFile(path), GifAbort);
}
