// The installer package reader against packages from the fixture writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "nsis_package.h"
#include "nsis_package_writer.h"
#include "test_support.h"

namespace {

// Repeatable filler: the same size and seed give the same bytes, so expected content needs no
// stored file. The byte comes from bits 16 to 23 of the state because the lowest bits of such a
// generator repeat after a few steps.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed;
    for (auto& b : bytes) b = uint8_t((state = state * 1103515245u + 12345u) >> 16);
    return bytes;
}

class NsisPackageTest : public ::testing::Test {
protected:
    // Writes the package, extracts, and answers the control's bytes
    // (empty when extraction failed, which must leave no file behind).
    std::vector<uint8_t> Extract(const NsisFixture& fixture)
    {
        std::string installer = scratch_.path() + "setup.exe";
        std::string target = scratch_.path() + "control.tmp";
        EXPECT_TRUE(WriteFileBytes(installer, BuildNsisPackage(fixture)));
        // A test may extract several times under the same names; a control left by an earlier
        // success would otherwise fail the check that a refusal leaves no file.
        RemoveFile(target);
        if (!ExtractOcxFromInstaller(installer, target)) {
            EXPECT_FALSE(FileExists(target));
            return {};
        }
        return ReadFileBytes(target);
    }

    ScratchFolder scratch_;
    // Much larger than the buffers and cuts used below, so a partial read or a shortened package
    // really loses part of it.
    std::vector<uint8_t> control_ = Pattern(100000, 7);
};

// The control lies between two other files, so the right bytes come back only if its own block is
// located and reading stops at that block's end.
TEST_F(NsisPackageTest, ExtractsStoredAndCompressedControls)
{
    for (bool compress_header : {false, true}) {
        for (bool compress_file : {false, true}) {
            SCOPED_TRACE(testing::Message() << "header " << compress_header << ", file " << compress_file);
            NsisFixture fixture;
            fixture.stub = Bytes("MZ stub");
            fixture.compress_header = compress_header;
            fixture.files = {{"readme.txt", Bytes("hello"), compress_file},
                             {"Flash10.ocx", control_, compress_file},
                             {"uninstall.exe", Pattern(3000, 9), compress_file}};
            EXPECT_EQ(control_, Extract(fixture));
        }
    }
}

// The 700-byte stub runs past offset 512, which leaves 1024 as the next place a header can be
// found. At 1000 the same header is passed over and the extraction fails.
TEST_F(NsisPackageTest, FirstHeaderOnlyAtMultiplesOf512)
{
    NsisFixture fixture;
    fixture.stub = Pattern(700, 1);
    fixture.files = {{"flash.ocx", control_}};
    fixture.header_offset = 1024;
    EXPECT_EQ(control_, Extract(fixture));
    fixture.header_offset = 1000;
    EXPECT_TRUE(Extract(fixture).empty());
}

// The first entry has the right name but another opcode, and the second has .ocx only in the
// middle of its name. The third matches although it is in capitals, and the fourth shows that the
// search ends at the first match.
TEST_F(NsisPackageTest, TakesFirstExtractEntryEndingWithOcx)
{
    NsisFixture fixture;
    std::vector<uint8_t> second = Pattern(500, 3);
    fixture.files = {{"flash.ocx", Bytes("not extracted"), true, 13},  // another opcode naming it
                     {"flash.ocx.bak", Bytes("wrong ending")},
                     {"FLASH.OCX", control_},
                     {"other.ocx", second}};
    EXPECT_EQ(control_, Extract(fixture));
}

// Three separate refusals: a solid package, one with no name ending in .ocx, and one whose control
// has no bytes. The last must count as a failure, not as an empty file extracted.
TEST_F(NsisPackageTest, RefusesPackagesWithoutUsableControl)
{
    NsisFixture solid;
    solid.files = {{"flash.ocx", control_}};
    solid.solid = true;
    EXPECT_TRUE(Extract(solid).empty());

    NsisFixture no_control;
    no_control.files = {{"flash.dll", control_}};
    EXPECT_TRUE(Extract(no_control).empty());

    NsisFixture empty_control;
    empty_control.files = {{"flash.ocx", {}, false}};
    EXPECT_TRUE(Extract(empty_control).empty());
}

TEST_F(NsisPackageTest, DamagedPackagesFailCleanly)
{
    NsisFixture fixture;
    fixture.files = {{"flash.ocx", control_}};
    std::vector<uint8_t> good = BuildNsisPackage(fixture);
    const size_t first_header = 512;
    using Bytes_ = std::vector<uint8_t>;
    // Offsets count from the first header: flags at 0, signature from 4, the little-endian header
    // length at 20 to 23, and the LZMA properties byte at 32. Flipping 0x40 in byte 21 therefore
    // changes the length by 16384, while 0x7F in byte 23 makes it over two thousand million. A
    // properties byte must be below 9 * 5 * 5 = 225, which 0xFF is not.
    const struct {
        const char* what;
        std::function<void(Bytes_&)> damage;
    } damages[] = {
        {"header block length announced larger", [&](Bytes_& b) { b[first_header + 21] ^= 0x40; }},
        {"header block length absurd", [&](Bytes_& b) { b[first_header + 23] = 0x7F; }},
        {"signature", [&](Bytes_& b) { b[first_header + 4] = 0; }},
        {"flags of 16 and more", [&](Bytes_& b) { b[first_header] = 0x10; }},
        {"data block cut short", [](Bytes_& b) { b.resize(b.size() - 1000); }},
        {"impossible LZMA properties", [&](Bytes_& b) { b[first_header + 32] = 0xFF; }},
        {"package ends inside the header block", [&](Bytes_& b) { b.resize(first_header + 40); }},
    };
    std::string installer = scratch_.path() + "setup.exe";
    std::string target = scratch_.path() + "control.tmp";
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Each round damages a fresh copy, so a refusal is due to that one change alone.
        std::vector<uint8_t> bytes = good;
        damage.damage(bytes);
        ASSERT_TRUE(WriteFileBytes(installer, bytes));
        EXPECT_FALSE(ExtractOcxFromInstaller(installer, target));
        EXPECT_FALSE(FileExists(target));
    }
}

// Puts the same content in one file twice, first compressed and then stored, each behind a
// four-byte little-endian length. Both forms must fill a buffer in the same way.
TEST_F(NsisPackageTest, BlockIntoBufferStopsWhenFull)
{
    std::string path = scratch_.path() + "blocks.bin";
    std::vector<uint8_t> file;
    std::vector<uint8_t> packed = CompressLzmaBlockData(control_);
    // The top bit of the length marks the block as compressed; the stored block below leaves it
    // clear.
    for (int i = 0; i < 4; i++) file.push_back(uint8_t((packed.size() | 0x80000000u) >> (8 * i)));
    file.insert(file.end(), packed.begin(), packed.end());
    const size_t stored_at = file.size();
    for (int i = 0; i < 4; i++) file.push_back(uint8_t(control_.size() >> (8 * i)));
    file.insert(file.end(), control_.begin(), control_.end());
    ASSERT_TRUE(WriteFileBytes(path, file));

    // Binary mode matters on Windows, where text mode would alter line ends and shift the offsets.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, in);
    for (size_t at : {size_t(0), stored_at}) {
        std::vector<uint8_t> small(1000);
        // A full buffer is a success: the answer is the 1000 bytes delivered, not the block's
        // 100000.
        EXPECT_EQ(1000, ReadNsisBlock(in, at, nullptr, small.data(), small.size()));
        EXPECT_TRUE(std::equal(small.begin(), small.end(), control_.begin()));
        std::vector<uint8_t> large(control_.size() + 50);
        // With 50 bytes to spare, the end of the block stops the reading and the answer is its
        // real size.
        EXPECT_EQ(int64_t(control_.size()), ReadNsisBlock(in, at, nullptr, large.data(), large.size()));
    }
    // Only two bytes are left here, too few for the four-byte length, so the answer is -1 rather
    // than a count.
    EXPECT_EQ(-1, ReadNsisBlock(in, file.size() - 2, nullptr, nullptr, 0));
    std::fclose(in);
}

}  // namespace
