#include "objects/desktop/streams/stream_zlib.h"

#include <zlib.h>

namespace {

// Input goes to zlib in pieces of this size; output leaves in blocks of it.
constexpr size_t kPiece = 4096;

void append_output(std::vector<uint8_t>* out, const uint8_t* block, size_t n)
{
    out->insert(out->end(), block, block + n);
}

// Ends the zlib stream however the work leaves (a full output vector throws).
struct DeflateEnd {
    z_stream* z;
    ~DeflateEnd() { deflateEnd(z); }
};
struct InflateEnd {
    z_stream* z;
    ~InflateEnd() { inflateEnd(z); }
};

}  // namespace

bool ZlibCompress(const uint8_t* data, size_t size, int level, std::vector<uint8_t>* out)
{
    out->clear();
    z_stream z = {};
    if (deflateInit(&z, level) != Z_OK) return false;
    DeflateEnd end{&z};
    uint8_t block[kPiece];
    size_t offset = 0;
    bool ok = true;
    // Each piece is fed without flushing; a full output block is written out
    // and the piece goes on until zlib has taken all of it.
    while (ok && offset < size) {
        size_t piece = size - offset < kPiece ? size - offset : kPiece;
        z.next_in = const_cast<uint8_t*>(data + offset);
        z.avail_in = (uInt)piece;
        do {
            z.next_out = block;
            z.avail_out = kPiece;
            if (deflate(&z, Z_NO_FLUSH) == Z_STREAM_ERROR) ok = false;
            append_output(out, block, kPiece - z.avail_out);
        } while (ok && z.avail_out == 0);
        offset += piece;
    }
    int status = Z_OK;
    while (ok && status != Z_STREAM_END) {
        z.next_out = block;
        z.avail_out = kPiece;
        status = deflate(&z, Z_FINISH);
        if (status != Z_OK && status != Z_STREAM_END) ok = false;
        else append_output(out, block, kPiece - z.avail_out);
    }
    if (!ok) out->clear();
    return ok;
}

bool ZlibUncompress(const uint8_t* data, size_t size, size_t max_size, std::vector<uint8_t>* out)
{
    out->clear();
    z_stream z = {};
    if (inflateInit(&z) != Z_OK) return false;
    InflateEnd end{&z};
    uint8_t block[kPiece];
    size_t offset = 0;
    int status = Z_OK;
    while (status == Z_OK && offset < size) {
        size_t piece = size - offset < kPiece ? size - offset : kPiece;
        z.next_in = const_cast<uint8_t*>(data + offset);
        z.avail_in = (uInt)piece;
        // Until zlib has taken the whole piece and has no output left over.
        do {
            z.next_out = block;
            z.avail_out = kPiece;
            status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_BUF_ERROR) {  // no progress: the piece is used up
                status = Z_OK;
                break;
            }
            if (status != Z_OK && status != Z_STREAM_END) break;
            size_t produced = kPiece - z.avail_out;
            if (produced > max_size - out->size()) {
                status = Z_MEM_ERROR;
                break;
            }
            append_output(out, block, produced);
        } while (status == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
        offset += piece;
    }
    // Data that stops before the compressed stream ends is no valid stream.
    if (status != Z_STREAM_END) {
        out->clear();
        return false;
    }
    return true;
}

uint32_t Crc32Of(const uint8_t* data, size_t size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t offset = 0; offset < size; offset += kPiece) {
        size_t piece = size - offset < kPiece ? size - offset : kPiece;
        crc = crc32(crc, data + offset, (uInt)piece);
    }
    return (uint32_t)crc;
}
