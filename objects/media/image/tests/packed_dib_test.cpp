// Packed DIBs as the clipboard and drag and drop carry them: a picture
// packed and read back, and blocks whose header claims more than they hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "objects/media/image/packed_dib.h"

namespace {

// A 3 x 2 picture of 4 bits with a two-colour table in use.
std::vector<uint8_t> FourBitPicture(void** header, void** bits)
{
    *header = DibAllocHeader(16);
    DibHeader* info = DibInfo(*header);
    info->biSize = 40;
    info->biWidth = 3;
    info->biHeight = 2;
    info->biPlanes = 1;
    info->biBitCount = 4;
    uint8_t* table = DibColorTable(*header);
    table[0] = 0x10, table[1] = 0x20, table[2] = 0x30;     // entry 0
    table[4] = 0xF0, table[5] = 0xE0, table[6] = 0xD0;     // entry 1
    const uint8_t rows[8] = {0x01, 0x10, 0, 0, 0x11, 0x00, 0, 0};
    *bits = std::malloc(sizeof rows);
    std::memcpy(*bits, rows, sizeof rows);
    std::vector<uint8_t> packed(PictureToPackedSize(*header));
    PictureToPacked(*header, *bits, packed.data());
    return packed;
}

TEST(PackedDib, APictureReadsBackFromItsPackedForm)
{
    void *header, *bits;
    std::vector<uint8_t> packed = FourBitPicture(&header, &bits);
    EXPECT_EQ(40u + 64 + 8, packed.size());
    EXPECT_EQ(packed.size(), PackedDibSize(*DibInfo(packed.data())));

    void *read_header, *read_bits;
    ASSERT_TRUE(DibFromPackedBytes(packed.data(), packed.size(), &read_header, &read_bits));
    EXPECT_EQ(3, DibInfo(read_header)->biWidth);
    EXPECT_EQ(2, DibInfo(read_header)->biHeight);
    EXPECT_EQ(4, DibInfo(read_header)->biBitCount);
    EXPECT_EQ(0, std::memcmp(DibColorTable(header), DibColorTable(read_header), 8));
    EXPECT_EQ(0, std::memcmp(bits, read_bits, 8));
    for (void* block : {header, bits, read_header, read_bits}) std::free(block);
}

TEST(PackedDib, BlocksThatClaimMoreThanTheyHoldAreNeverOverread)
{
    void *header, *bits;
    std::vector<uint8_t> packed = FourBitPicture(&header, &bits);
    std::free(header);
    std::free(bits);

    struct Case {
        const char* what;
        size_t keep;
        int32_t height;
        uint32_t header_size;
        bool reads;
    } cases[] = {
        {"whole", packed.size(), 2, 40, true},
        {"shorter than the header", 39, 2, 40, false},
        {"header size past the block", packed.size(), 2, 4000, false},
        {"header size below the info header", packed.size(), 2, 12, false},
        {"a huge height", packed.size(), 0x7FFFFFF, 40, false},
        {"rows cut short", packed.size() - 3, 2, 40, false},
    };
    for (const Case& c : cases) {
        // An exact-size copy, so the sanitizers catch any read past its end.
        std::vector<uint8_t> block(packed.begin(), packed.begin() + c.keep);
        if (block.size() >= 40) {
            DibInfo(block.data())->biHeight = c.height;
            DibInfo(block.data())->biSize = c.header_size;
        }
        void *read_header = nullptr, *read_bits = nullptr;
        bool reads = DibFromPackedBytes(block.data(), block.size(), &read_header, &read_bits);
        EXPECT_EQ(c.reads, reads) << c.what;
        EXPECT_EQ(reads, read_header != nullptr) << c.what;
        std::free(read_header);
        std::free(read_bits);
    }
}

// An 8-bit picture of 40 x 40 whose table holds 16 colours, as scanners and
// other programs put it on the clipboard: the pixels right after the 16
// entries the header counts.
TEST(PackedDib, ShortColourTablesAreHonouredBothWays)
{
    const int kSide = 40, kColours = 16;
    auto pixel = [](int x, int y) { return uint8_t((x + 3 * y) % kColours); };
    std::vector<uint8_t> packed(40 + 4 * kColours + kSide * kSide);
    DibHeader info{40, kSide, kSide, 1, 8, kDibRgb, 0, 0, 0, kColours, 0};
    std::memcpy(packed.data(), &info, sizeof info);
    for (int i = 0; i < kColours; ++i) {
        packed[40 + 4 * i] = uint8_t(16 * i);   // blue
        packed[40 + 4 * i + 2] = uint8_t(255 - i);  // red
    }
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) packed[40 + 4 * kColours + y * kSide + x] = pixel(x, y);
    EXPECT_EQ(packed.size(), PackedDibSize(info));

    void *header, *bits;
    ASSERT_TRUE(DibFromPackedBytes(packed.data(), packed.size(), &header, &bits));
    EXPECT_EQ(0, std::memcmp(DibColorTable(header), packed.data() + 40, 4 * kColours));
    EXPECT_EQ(0, std::memcmp(bits, packed.data() + 40 + 4 * kColours, kSide * kSide));

    // Packed again, it says how many entries it carries and the pixels
    // follow exactly those, wherever a reader takes the count from.
    for (uint32_t used : {0u, uint32_t(kColours)}) {
        DibInfo(header)->biClrUsed = used;
        std::vector<uint8_t> out(PictureToPackedSize(header));
        PictureToPacked(header, bits, out.data());
        const DibHeader* written = DibInfo(out.data());
        uint32_t entries = written->biClrUsed ? written->biClrUsed : 256;
        ASSERT_EQ(out.size(), 40 + 4 * entries + kSide * kSide) << used;
        EXPECT_EQ(out.size(), PackedDibSize(*written)) << used;
        EXPECT_EQ(0, std::memcmp(out.data() + 40, packed.data() + 40, 4 * kColours)) << used;
        EXPECT_EQ(0, std::memcmp(out.data() + 40 + 4 * entries, bits, kSide * kSide)) << used;
    }
    std::free(header);
    std::free(bits);
}

}  // namespace
