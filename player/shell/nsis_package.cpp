/*
 * Finds the ".ocx" entry in an installer package and unpacks its data block to a file.
 * ExtractOcxFromInstaller drives the steps: FindNsisFirstHeader scans for the first header,
 * FindOcxEntry decodes the header block behind it and turns the matching entry into a file offset,
 * and ReadNsisBlock unpacks the block there. Header and data blocks share one layout, a length
 * word and then the bytes, so both go through ReadNsisBlock, with BlockOutput hiding whether they
 * end up in memory or in a file. The functions share the FILE's position, so each seeks before it
 * reads a new place.
 */
#include "nsis_package.h"

#include <lzma.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "file_system.h"

namespace {

constexpr uint64_t kHeaderAlignment = 512;
constexpr size_t kInputPiece = 16384;
constexpr size_t kOutputPiece = 32768;
// The top bit of a block's length word marks LZMA data; the other 31 bits are the number of bytes
// that follow in the file.
constexpr uint32_t kCompressedBit = 0x80000000u;
constexpr size_t kLzmaPropertiesSize = 5;
// The decoder only needs as much dictionary as it produces; a larger claim
// from a damaged block must not make it reserve gigabytes.
constexpr uint32_t kMaxDictionary = 64u << 20;
constexpr int kTableCount = 7;
constexpr int kEntryTable = 2;
constexpr int kStringTable = 3;

uint32_t ReadLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool ReadExactly(std::FILE* file, void* buffer, size_t size)
{
    return std::fread(buffer, 1, size, file) == size;
}

bool IsFirstHeader(const uint8_t* bytes, NsisFirstHeader& header)
{
    // The fields are filled in only after both the signature and the text match, so a failed probe
    // leaves header as it was.
    if (ReadLe32(bytes) >= 16 || ReadLe32(bytes + 4) != kNsisSignature) return false;
    if (std::memcmp(bytes + 8, "NullsoftInst", 12) != 0) return false;
    header.flags = ReadLe32(bytes);
    header.header_length = ReadLe32(bytes + 20);
    header.data_length = ReadLe32(bytes + 24);
    return true;
}

// A solid archive starts right after the first header with an LZMA stream:
// properties 0x5D, a dictionary size whose low bytes are zero, and the
// range coder's leading zero byte.
bool StartsSolidStream(const uint8_t* bytes)
{
    // The stream may start at the first byte or one byte later, so both places are tried; the
    // furthest byte read is bytes[6].
    for (int at = 0; at < 2; at++) {
        if (bytes[at] == 0x5D && bytes[at + 1] == 0 && bytes[at + 2] == 0 && bytes[at + 5] == 0) return true;
    }
    return false;
}

// Hands decoded bytes to the output file, or to the buffer until it is full.
class BlockOutput {
public:
    // With an output file room_ is 0 and unused, which is why Full() has to test out_ first.
    BlockOutput(std::FILE* out, uint8_t* buffer, size_t buffer_length)
        : out_(out), buffer_(buffer), room_(out ? 0 : buffer_length) {}

    bool Put(const uint8_t* bytes, size_t size)
    {
        if (out_) {
            if (std::fwrite(bytes, 1, size, out_) != size) return false;
        } else {
            // Bytes beyond the buffer's room are dropped and still count as success; Full() then
            // tells the reading loops to stop. The size test below keeps memcpy away from a null
            // buffer.
            size = size < room_ ? size : room_;
            if (size) std::memcpy(buffer_ + produced_, bytes, size);
            room_ -= size;
        }
        produced_ += size;
        return true;
    }
    bool Full() const { return !out_ && room_ == 0; }
    int64_t produced() const { return int64_t(produced_); }

private:
    std::FILE* out_;
    uint8_t* buffer_;
    size_t room_;
    uint64_t produced_ = 0;
};

bool CopyStored(std::FILE* file, uint32_t length, BlockOutput& output)
{
    std::vector<uint8_t> piece(kOutputPiece);
    while (length && !output.Full()) {
        size_t take = length < kOutputPiece ? length : kOutputPiece;
        if (!ReadExactly(file, piece.data(), take) || !output.Put(piece.data(), take)) return false;
        length -= uint32_t(take);
    }
    return true;
}

// Takes the five property bytes off the front of the block and lowers length by as much, so the
// caller's count covers just the compressed bytes that remain.
bool StartLzmaDecoder(std::FILE* file, uint32_t& length, lzma_stream& stream)
{
    uint8_t properties[kLzmaPropertiesSize];
    if (length < kLzmaPropertiesSize || !ReadExactly(file, properties, sizeof properties)) return false;
    length -= kLzmaPropertiesSize;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, properties, sizeof properties) != LZMA_OK) return false;
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    if (options->dict_size > kMaxDictionary) options->dict_size = kMaxDictionary;
    lzma_ret started = lzma_raw_decoder(&stream, filters);
    std::free(options);  // liblzma allocates it with the default allocator
    return started == LZMA_OK;
}

bool DecodeLzma(std::FILE* file, uint32_t length, BlockOutput& output)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    if (!StartLzmaDecoder(file, length, stream)) {
        // lzma_end accepts a stream that was initialised but never got a decoder, so this covers
        // each way the start can fail.
        lzma_end(&stream);
        return false;
    }
    std::vector<uint8_t> input(kInputPiece), piece(kOutputPiece);
    bool ok = true;
    while (ok && !output.Full()) {
        // A new piece is read only when the last one is used up, since next_in still points into
        // input until then.
        if (stream.avail_in == 0 && length) {
            size_t take = length < kInputPiece ? length : kInputPiece;
            if (!ReadExactly(file, input.data(), take)) {
                ok = false;
                break;
            }
            length -= uint32_t(take);
            stream.next_in = input.data();
            stream.avail_in = take;
        }
        stream.next_out = piece.data();
        stream.avail_out = piece.size();
        // LZMA_FINISH is passed from the call that hands over the last piece. No input may be
        // added after that, and none is, because length is 0 by then.
        lzma_ret step = lzma_code(&stream, length ? LZMA_RUN : LZMA_FINISH);
        size_t made = piece.size() - stream.avail_out;
        if (made && !output.Put(piece.data(), made)) ok = false;
        if (step == LZMA_STREAM_END) break;
        // The block's bytes are used up and nothing more comes out: a stream
        // without an end marker stops here.
        if (step == LZMA_BUF_ERROR && length == 0 && stream.avail_in == 0) break;
        if (step != LZMA_OK) ok = false;
    }
    lzma_end(&stream);
    return ok;
}

bool EndsWithOcx(const char* name, size_t length)
{
    if (length < 4) return false;
    const char* tail = name + length - 4;
    const char* ocx = ".ocx";
    for (int i = 0; i < 4; i++) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != ocx[i]) return false;
    }
    return true;
}

// The data offset of the first extract-file entry naming an ".ocx" file
// in a decoded header block, or -1.
int64_t FindOcxInHeaderBlock(const std::vector<uint8_t>& block)
{
    const uint64_t size = block.size();
    // The block opens with 4 bytes and then seven 8-byte pairs of offset and count, 60 bytes in
    // all. The entry table's pair is at 4 + 2 * 8 = 20, the string table's at 28.
    if (size < 4 + kTableCount * 8) return -1;
    const uint8_t* tables = block.data() + 4;
    uint64_t entries_at = ReadLe32(tables + kEntryTable * 8);
    uint64_t entry_count = ReadLe32(tables + kEntryTable * 8 + 4);
    uint64_t strings_at = ReadLe32(tables + kStringTable * 8);
    // The order matters: entries_at is checked before it is subtracted, and the count is compared
    // by division, so neither step can wrap.
    if (entries_at > size || entry_count > (size - entries_at) / kNsisEntrySize || strings_at > size) return -1;
    const char* strings = reinterpret_cast<const char*>(block.data() + strings_at);
    const uint64_t strings_room = size - strings_at;
    for (uint64_t i = 0; i < entry_count; i++) {
        const uint8_t* entry = block.data() + entries_at + i * kNsisEntrySize;
        if (ReadLe32(entry) != kNsisExtractFileOpcode) continue;
        uint64_t name_at = ReadLe32(entry + 8);
        if (name_at >= strings_room) continue;
        const char* name = strings + name_at;
        // The search for the terminator stops at the end of the block; a name that runs past it is
        // skipped like any other entry that does not match.
        const void* end = std::memchr(name, 0, strings_room - name_at);
        if (!end) continue;
        if (EndsWithOcx(name, static_cast<const char*>(end) - name)) return ReadLe32(entry + 12);
    }
    return -1;
}

}  // namespace

bool FindNsisFirstHeader(std::FILE* file, NsisFirstHeader& header)
{
    uint64_t size = 0;
    if (!FileSize(file, size)) return false;
    uint8_t bytes[kNsisFirstHeaderSize];
    // Only multiples of 512 are probed, and the loop ends when fewer than 28 bytes are left.
    for (uint64_t at = 0; at + kNsisFirstHeaderSize <= size; at += kHeaderAlignment) {
        if (!SeekFile(file, at) || !ReadExactly(file, bytes, sizeof bytes)) return false;
        if (IsFirstHeader(bytes, header)) {
            header.offset = at;
            return true;
        }
    }
    return false;
}

int64_t FindOcxEntry(std::FILE* file, const NsisFirstHeader& header)
{
    const uint64_t block_at = header.offset + kNsisFirstHeaderSize;
    uint8_t lead[11];
    if (!SeekFile(file, block_at) || !ReadExactly(file, lead, sizeof lead) || StartsSolidStream(lead)) return -1;
    // The announced length is checked before it sizes the buffer, so a damaged header cannot ask
    // for gigabytes.
    if (header.header_length > kNsisMaxHeaderLength) return -1;
    std::vector<uint8_t> block;
    try {
        block.resize(header.header_length);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // A block that decodes to fewer bytes than the header announced is refused, since its tables
    // could be incomplete.
    if (ReadNsisBlock(file, block_at, nullptr, block.data(), block.size()) != int64_t(block.size())) return -1;
    // The data blocks start where the header block ends.
    if (!SeekFile(file, block_at)) return -1;
    // Decoding reads ahead in pieces and may stop early, so the file position says nothing about
    // where the block ends. Its length word is read again instead.
    uint8_t length_bytes[4];
    if (!ReadExactly(file, length_bytes, 4)) return -1;
    // With the first header at 512, block_at is 540; a length word of 0x80000400 puts the data
    // blocks at 540 + 4 + 1024 = 1568, and an entry offset of 100 then gives 1668.
    uint64_t data_blocks = block_at + 4 + (ReadLe32(length_bytes) & ~kCompressedBit);
    int64_t relative = FindOcxInHeaderBlock(block);
    return relative < 0 ? -1 : int64_t(data_blocks + uint64_t(relative));
}

int64_t ReadNsisBlock(std::FILE* file, uint64_t offset, std::FILE* out, uint8_t* buffer, size_t buffer_length)
{
    uint8_t length_bytes[4];
    if (!SeekFile(file, offset) || !ReadExactly(file, length_bytes, 4)) return -1;
    uint32_t length = ReadLe32(length_bytes);
    BlockOutput output(out, buffer, buffer_length);
    bool ok = (length & kCompressedBit) ? DecodeLzma(file, length & ~kCompressedBit, output)
                                        : CopyStored(file, length, output);
    return ok ? output.produced() : -1;
}

bool ExtractOcxFromInstaller(const std::string& installer, const std::string& target)
{
    std::FILE* file = OpenFileForReading(installer);
    if (!file) return false;
    NsisFirstHeader header;
    int64_t data_at = FindNsisFirstHeader(file, header) ? FindOcxEntry(file, header) : -1;
    bool extracted = false;
    if (data_at >= 0) {
        // The target is opened only once an entry is found, so a failed search leaves an existing
        // file alone.
        if (std::FILE* out = std::fopen(target.c_str(), "wb")) {
            int64_t written = ReadNsisBlock(file, uint64_t(data_at), out, nullptr, 0);
            // fclose comes first so that the file is closed whatever written says, and because
            // buffered bytes may fail only there. An empty result counts as failure too.
            extracted = std::fclose(out) == 0 && written > 0;
            if (!extracted) RemoveFile(target);
        }
    }
    std::fclose(file);
    return extracted;
}
