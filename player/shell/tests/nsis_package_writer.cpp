/*
 * Builds the package bytes in memory from the inside out: file names, entries and data blocks
 * first, then the header block that points at them, and last the first header, which needs the
 * finished sizes. Every number goes through one little-endian helper into a growing byte vector,
 * so a value's position is simply the order of the calls. A solid package instead joins the header
 * block and all file data, each behind its length, and compresses them as one stream. Failures in
 * the encoder or a stub that is too long throw std::runtime_error.
 */
#include "nsis_package_writer.h"

#include <lzma.h>

#include <cstring>
#include <stdexcept>

namespace {

// Low byte first whatever the host's byte order: 0xDEADBEEF is written as EF BE AD DE.
void PutLe32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(value >> (8 * i)));
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A length word and then the payload. Bit 31 of the length marks a compressed payload, and the
// length then counts the packed bytes with their 5 properties, not the original size.
std::vector<uint8_t> Block(const std::vector<uint8_t>& data, bool compressed)
{
    std::vector<uint8_t> block;
    if (compressed) {
        std::vector<uint8_t> packed = CompressLzmaBlockData(data);
        PutLe32(block, uint32_t(packed.size()) | 0x80000000u);
        Append(block, packed);
    } else {
        PutLe32(block, uint32_t(data.size()));
        Append(block, data);
    }
    return block;
}

}  // namespace

std::vector<uint8_t> CompressLzmaBlockData(const std::vector<uint8_t>& data)
{
    lzma_options_lzma options;
    // The preset fills every option, so the dictionary size has to be set after it.
    lzma_lzma_preset(&options, 6);
    options.dict_size = 1u << 23;  // the installer's usual 8 MiB: properties 5D 00 00 80 00
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    uint8_t properties[5];
    if (lzma_properties_encode(&filters[0], properties) != LZMA_OK) throw std::runtime_error("lzma properties");
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK) throw std::runtime_error("lzma encoder");
    std::vector<uint8_t> out(properties, properties + 5);
    std::vector<uint8_t> piece(65536);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    lzma_ret step;
    // All input is handed over at once, so LZMA_FINISH is right from the first call. LZMA_OK means
    // more output is waiting; each round adds only the bytes the encoder really wrote to the
    // piece.
    do {
        stream.next_out = piece.data();
        stream.avail_out = piece.size();
        step = lzma_code(&stream, LZMA_FINISH);
        out.insert(out.end(), piece.begin(), piece.begin() + (piece.size() - stream.avail_out));
    } while (step == LZMA_OK);
    lzma_end(&stream);
    if (step != LZMA_STREAM_END) throw std::runtime_error("lzma encoding");
    return out;
}

std::vector<uint8_t> BuildNsisPackage(const NsisFixture& fixture)
{
    // Data blocks first: the entries need their offsets.
    std::vector<uint8_t> data_blocks, strings(1, 0), entries;
    for (const NsisFixtureFile& file : fixture.files) {
        // The string table starts with a zero byte, so offset 0 is the empty string. A first file
        // "a.txt" gets offset 1 and the next one 7, after the terminator.
        uint32_t name_at = uint32_t(strings.size());
        strings.insert(strings.end(), file.name.begin(), file.name.end());
        strings.push_back(0);
        uint32_t words[7] = {file.opcode, 0, name_at, uint32_t(data_blocks.size()), 0, 0, 0};
        for (uint32_t word : words) PutLe32(entries, word);
        Append(data_blocks, Block(file.data, file.compressed));
    }
    // Header block: flags, seven (offset, count) tables, entries, strings.
    const uint32_t tables_end = 4 + 7 * 8;
    std::vector<uint8_t> header;
    PutLe32(header, 0);
    for (int table = 0; table < 7; table++) {
        // Two entries take 2 * 28 = 56 bytes, so the entries start at 60 and the strings at 116.
        // The string table's count is its length in bytes; the tables without content keep a count
        // of 0.
        uint32_t offset = tables_end, count = 0;
        if (table == 2) count = uint32_t(fixture.files.size());
        if (table >= 3) offset = tables_end + uint32_t(entries.size());
        if (table == 3) count = uint32_t(strings.size());
        PutLe32(header, offset);
        PutLe32(header, count);
    }
    Append(header, entries);
    Append(header, strings);

    std::vector<uint8_t> rest;
    if (fixture.solid) {
        std::vector<uint8_t> all;
        PutLe32(all, uint32_t(header.size()));
        Append(all, header);
        for (const NsisFixtureFile& file : fixture.files) {
            PutLe32(all, uint32_t(file.data.size()));
            Append(all, file.data);
        }
        rest = CompressLzmaBlockData(all);
    } else {
        rest = Block(header, fixture.compress_header);
        Append(rest, data_blocks);
    }

    // Checked before the resize below, which would otherwise cut the stub short instead of padding
    // it.
    if (fixture.header_offset < fixture.stub.size()) throw std::runtime_error("stub overlaps the first header");
    std::vector<uint8_t> package = fixture.stub;
    package.resize(fixture.header_offset, 0);
    PutLe32(package, 0);  // flags
    PutLe32(package, 0xDEADBEEF);
    const char* magic = "NullsoftInst";
    package.insert(package.end(), magic, magic + 12);
    // The header's size before compression, followed by the number of bytes that come after this
    // first header.
    PutLe32(package, uint32_t(header.size()));
    PutLe32(package, uint32_t(rest.size()));
    Append(package, rest);
    return package;
}
