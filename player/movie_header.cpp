/*
 * Reads movie headers from a file or a caller's source. ReadInfo runs ReadHeader first, which
 * inflates a compressed body into the buffer and stops at the first tag; from there the tags are
 * walked until a background colour turns up. ReadByte, Position, Seek and DataEnd hide whether
 * bytes come from the source or the buffer, so the code after the header works in offsets of the
 * uncompressed movie in both cases.
 */
#include "movie_header.h"

#include <zlib.h>

#include <cstring>

#include "file_system.h"

bool SourceWindow::Seek(uint64_t position)
{
    // Seeking to the very end is allowed. A failed seek keeps pos_, which therefore never exceeds
    // length_, and the subtraction in Read cannot wrap.
    if (position > length_ || !inner_.Seek(offset_ + position)) return false;
    pos_ = position;
    return true;
}

size_t SourceWindow::Read(void* out, size_t n)
{
    uint64_t left = length_ - pos_;
    if (n > left) n = static_cast<size_t>(left);
    // The inner source is shared and may stand anywhere, also right after the window was made, so
    // it is moved only when its position differs.
    if (inner_.Position() != offset_ + pos_ && !inner_.Seek(offset_ + pos_)) return 0;
    size_t got = inner_.Read(out, n);
    pos_ += got;
    return got;
}

bool MovieFileReader::Open(const std::string& path)
{
    Close();
    file_ = OpenFileForReading(path);
    if (!file_) return false;
    auto source = std::make_unique<FileSource>(file_);
    if (!source->Valid()) {
        Close();
        return false;
    }
    owned_source_ = std::move(source);
    source_ = owned_source_.get();
    return true;
}

void MovieFileReader::Attach(ArchiveSource* source)
{
    Close();
    source_ = source;
}

void MovieFileReader::Close()
{
    // The source object goes before the file it reads from. An attached source is merely
    // forgotten, since its owner is the caller.
    owned_source_.reset();
    source_ = nullptr;
    if (file_) std::fclose(file_);
    file_ = nullptr;
    buffer_.clear();
    buffer_.shrink_to_fit();
    cursor_ = buffer_end_ = 0;
    compressed_ = false;
    bit_count_ = 0;
    bit_buffer_ = 0;
}

int MovieFileReader::ReadByte()
{
    if (compressed_) return cursor_ < buffer_end_ ? buffer_[cursor_++] : 0;
    uint8_t b;
    return source_->Read(&b, 1) == 1 ? b : 0xFF;  // the end reads as -1
}

// The buffer starts after the 8-byte header, so cursor 12 is position 20.
uint64_t MovieFileReader::Position() const { return compressed_ ? cursor_ + 8 : source_->Position(); }

bool MovieFileReader::Seek(uint64_t position)
{
    if (!compressed_) return source_->Seek(position);
    // The header itself is not in the buffer, so positions below 8 cannot be reached once the body
    // is inflated.
    if (position < 8 || position - 8 > buffer_end_) return false;
    cursor_ = static_cast<size_t>(position - 8);
    return true;
}

uint64_t MovieFileReader::DataEnd() const { return compressed_ ? buffer_end_ + 8 : source_->Size(); }

// Takes bits from the high end of each byte and keeps the rest for the next call. After a 5-bit
// read three bits are left, so a 15-bit read takes those 3, then 8, then 4 of the next byte.
uint32_t MovieFileReader::ReadBits(int n)
{
    uint32_t result = 0;
    while (n > 0) {
        if (bit_count_ == 0) {
            bit_buffer_ = static_cast<uint8_t>(ReadByte());
            bit_count_ = 8;
        }
        int take = n < bit_count_ ? n : bit_count_;
        uint32_t bits = (bit_buffer_ >> (bit_count_ - take)) & ((1u << take) - 1);
        result = result << take | bits;
        bit_count_ -= take;
        n -= take;
    }
    return result;
}

uint16_t MovieFileReader::ReadU16()
{
    // Whole numbers start on a byte boundary, so leftover bits of the last bit field are dropped.
    bit_count_ = 0;
    int lo = ReadByte();
    int hi = ReadByte();
    return static_cast<uint16_t>((lo & 0xFF) | (hi & 0xFF) << 8);
}

uint32_t MovieFileReader::ReadU32()
{
    uint32_t lo = ReadU16();
    return lo | static_cast<uint32_t>(ReadU16()) << 16;
}

// Answers 0 on failure, otherwise the uncompressed length. On success the reading position is at
// the first tag, which ReadInfo relies on.
uint32_t MovieFileReader::ReadHeader(MovieInfo& info)
{
    uint8_t header[8];
    if (!source_->Seek(0) || source_->Read(header, 8) != 8) return 0;
    if ((header[0] != 'F' && header[0] != 'C') || header[1] != 'W' || header[2] != 'S') return 0;
    uint32_t file_length = static_cast<uint32_t>(header[4]) | header[5] << 8 | header[6] << 16 |
                           static_cast<uint32_t>(header[7]) << 24;
    if (file_length < 8) return 0;  // cannot even hold its own header
    info.version = header[3];
    info.fileLength = file_length;

    if (header[0] == 'C') {
        uint32_t body = file_length - 8;
        if (body > kMovieBodyCap) body = kMovieBodyCap;
        // Deflate expands at most about 1032 to 1: no bigger body can come
        // out of the bytes the file really has.
        uint64_t possible = (source_->Size() - 8) * 1032 + 64;
        if (body > possible) body = static_cast<uint32_t>(possible);
        buffer_.assign(body, 0);
        z_stream z;
        std::memset(&z, 0, sizeof z);
        if (inflateInit(&z) != Z_OK) return 0;
        z.next_out = buffer_.data();
        z.avail_out = body;
        uint8_t chunk[4096];
        int rc = Z_OK;
        // Ends when the stream ends or fails, the input runs out, or the buffer is full. A body
        // cut off by the cap is therefore a normal outcome.
        while (rc == Z_OK && z.avail_out > 0) {
            size_t got = source_->Read(chunk, sizeof chunk);
            if (got == 0) break;
            z.next_in = chunk;
            z.avail_in = static_cast<uInt>(got);
            while (z.avail_in > 0 && z.avail_out > 0 && rc == Z_OK) rc = inflate(&z, Z_NO_FLUSH);
        }
        // A damaged stream simply gives a short body; reads past it give 0.
        buffer_end_ = body - z.avail_out;
        inflateEnd(&z);
        // Set only after the last direct read of the source. Cursor 0 matches file offset 8, where
        // an uncompressed movie's source stands now as well.
        compressed_ = true;
        cursor_ = 0;
    }

    bit_count_ = 0;
    int nbits = static_cast<int>(ReadBits(5));
    int32_t rect[4];
    for (auto& v : rect) {
        uint32_t raw = ReadBits(nbits);
        // Copies the sign bit upward: six bits 101100 are 44, become -20 and so give -1 pixel. A
        // width of 0 is tested first because the shift by nbits - 1 would be undefined.
        int32_t value = (nbits > 0 && (raw >> (nbits - 1)) & 1) ? static_cast<int32_t>(raw | ~((1u << (nbits - 1)) * 2 - 1))
                                                                : static_cast<int32_t>(raw);
        v = value / 20;  // twips to pixels, toward zero
    }
    // The file stores left, right, top, bottom, which is not the field order of MovieInfo.
    info.left = rect[0];
    info.right = rect[1];
    info.top = rect[2];
    info.bottom = rect[3];
    // The rate is 8.8 fixed point: bytes 80 0C read as 0x0C80 and give 12.
    info.frameRate = static_cast<uint16_t>(ReadU16() >> 8);
    info.frameCount = ReadU16();
    return file_length;
}

bool MovieFileReader::FindBackgroundColor(uint64_t start, uint32_t file_length, MovieInfo& info)
{
    uint64_t end = file_length;
    // The walk stops at the claimed length or the last available byte, whichever comes first.
    if (DataEnd() < end) end = DataEnd();
    uint64_t position = start;
    while (position < end) {
        if (!Seek(position)) return false;
        uint16_t header = ReadU16();
        // The low 6 bits are the length and the rest the tag type: 0x0243 is type 9 with 3 bytes.
        // A length of 63 means that the real one follows in 32 bits.
        uint32_t length = header & 0x3F;
        if (length == 0x3F) length = ReadU32();
        if (header >> 6 == 9) {
            int r = ReadByte() & 0xFF, g = ReadByte() & 0xFF, b = ReadByte() & 0xFF;
            info.backgroundColor = r << 16 | g << 8 | b;
            return true;
        }
        position = Position() + length;  // 64-bit: a huge length cannot wrap
    }
    return false;
}

bool MovieFileReader::ReadInfo(MovieInfo& info)
{
    if (!source_) return false;
    bit_count_ = 0;
    uint32_t file_length = ReadHeader(info);
    if (file_length == 0) return false;
    // A movie without a colour tag still counts as read.
    if (!FindBackgroundColor(Position(), file_length, info)) info.backgroundColor = -1;
    return true;
}
