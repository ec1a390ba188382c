// The zlib helpers: what counts as a valid stream, and the output bound.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "objects/desktop/streams/stream_zlib.h"

namespace {

// Repeatable bytes: the shifted index changes every 32 bytes, so the pattern does not simply
// repeat every 256. At i = 33 it is 231 ^ 1 = 230.
std::vector<uint8_t> sample(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = (uint8_t)((i * 7) ^ (i >> 5));
    return bytes;
}

TEST(StreamZlib, RoundTripAcrossPieces)
{
    // The sizes lie on both sides of the 4096-byte piece; 100000 takes 25 pieces, and 0 still
    // makes a valid, empty zlib stream.
    for (size_t size : {0u, 1u, 4095u, 4096u, 4097u, 100000u}) {
        std::vector<uint8_t> plain = sample(size), packed, back;
        ASSERT_TRUE(ZlibCompress(plain.data(), plain.size(), 6, &packed)) << size;
        ASSERT_TRUE(ZlibUncompress(packed.data(), packed.size(), 1 << 20, &back)) << size;
        EXPECT_EQ(plain, back) << size;
    }
}

TEST(StreamZlib, RefusesWhatIsNoCompleteStream)
{
    std::vector<uint8_t> plain = sample(50000), packed, back;
    ASSERT_TRUE(ZlibCompress(plain.data(), plain.size(), 9, &packed));
    // The missing byte belongs to the Adler-32 trailer, so inflate never reports the stream's end.
    EXPECT_FALSE(ZlibUncompress(packed.data(), packed.size() - 1, 1 << 20, &back));
    EXPECT_TRUE(back.empty());
    // Without input the loop never runs and the status stays Z_OK, which is not the end either.
    EXPECT_FALSE(ZlibUncompress(packed.data(), 0, 1 << 20, &back));
    const char garbage[] = "this is not zlib data";
    EXPECT_FALSE(ZlibUncompress((const uint8_t*)garbage, sizeof garbage, 1 << 20, &back));
    EXPECT_FALSE(ZlibCompress(plain.data(), plain.size(), 10, &packed));
}

TEST(StreamZlib, StopsAtTheOutputBound)
{
    std::vector<uint8_t> zeros(1 << 20), packed, back;
    ASSERT_TRUE(ZlibCompress(zeros.data(), zeros.size(), 9, &packed));
    // The zeros fill 256 blocks; after 255 of them 4095 bytes remain allowed, and the last 4096 do
    // not fit.
    EXPECT_FALSE(ZlibUncompress(packed.data(), packed.size(), zeros.size() - 1, &back));
    EXPECT_TRUE(ZlibUncompress(packed.data(), packed.size(), zeros.size(), &back));
    EXPECT_EQ(zeros.size(), back.size());
}

TEST(StreamZlib, Crc32CheckValue)
{
    EXPECT_EQ(0u, Crc32Of(nullptr, 0));
    // The well-known check value of CRC-32 for these nine digits.
    EXPECT_EQ(0xCBF43926u, Crc32Of((const uint8_t*)"123456789", 9));
    std::vector<uint8_t> bytes = sample(10000);
    EXPECT_EQ(Crc32Of(bytes.data(), bytes.size()), Crc32Of(bytes.data(), bytes.size()));
}

}  // namespace
