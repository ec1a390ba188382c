/*
 * Unpacks and builds compressed records. Decoding checks the header and both sizes before it
 * allocates, inflates with zlib and throws on failure; two wrappers turn that exception into
 * false, one silently and one after reporting it. Encoding puts the same 16-byte header in front
 * of a zlib stream.
 */
#include "packed_record.h"

#include <zlib.h>

#include "byte_stream.h"
#include "player_exceptions.h"

// Deflate expands at most about 1032 to 1; a raw size beyond that for the
// packed bytes given cannot be genuine.
static bool RawSizePlausible(uint32_t raw_size, uint32_t packed_size)
{
    // Dividing the raw size avoids the 32-bit overflow that multiplying the packed size could
    // cause; 10320 raw bytes need at least 10 packed bytes.
    return raw_size <= kMaxPackedRawSize && raw_size / 1032 <= packed_size;
}

std::vector<uint8_t> DecodePackedRecordOrThrow(const uint8_t* record, size_t length)
{
    // A record of exactly 16 bytes is all header, so it fails too. Past this check the header
    // reads and the subtraction below stay in range.
    if (length <= 16) throw CZipException(std::string("Bad compressed data length"));
    if (record[0] != 'Q' || record[1] != 'M' || record[2] != 1 || record[3] != 0)
        throw CZipException(std::string("Bad compressed data header"));
    uint32_t raw_size = LoadU32(record + 4);
    uint32_t packed_size = LoadU32(record + 8);
    if (packed_size > length - 16) throw CZipException(std::string("Bad compressed data length"));
    if (!RawSizePlausible(raw_size, packed_size)) throw CZipException(std::string("Bad compressed data length"));
    std::vector<uint8_t> raw(raw_size);
    uLongf produced = raw_size;
    int rc = uncompress(raw.empty() ? nullptr : raw.data(), &produced, record + 16, packed_size);
    if (raw.empty() && rc == Z_BUF_ERROR) {
        // zlib reports a buffer error for an empty output even when the
        // stream holds nothing; decode into a scratch byte to tell them apart.
        uint8_t scratch;
        produced = 1;
        rc = uncompress(&scratch, &produced, record + 16, packed_size);
        // One decoded byte contradicts the declared size of zero, so it becomes a failure.
        if (rc == Z_OK && produced != 0) rc = Z_BUF_ERROR;
        produced = 0;
    }
    if (rc != Z_OK) throw CZipException(rc);
    // A stream may hold fewer bytes than declared; the result shrinks to what was produced.
    raw.resize(produced);
    return raw;
}

bool DecodePackedRecord(const uint8_t* record, size_t length, std::vector<uint8_t>& raw)
{
    try {
        raw = DecodePackedRecordOrThrow(record, length);
        return true;
    } catch (const CKavBaseException&) {
        raw.clear();
        return false;
    }
}

bool DecodePackedRecordReport(const uint8_t* record, size_t length, std::vector<uint8_t>& raw)
{
    try {
        raw = DecodePackedRecordOrThrow(record, length);
        return true;
    } catch (const CKavBaseException& e) {
        raw.clear();
        ReportException(e);
        return false;
    }
}

std::vector<uint8_t> EncodePackedRecord(const uint8_t* raw, size_t length)
{
    // With the worst-case bound compress cannot run out of room; it then lowers packed_size to the
    // real length.
    uLongf packed_size = compressBound(static_cast<uLong>(length));
    std::vector<uint8_t> packed(packed_size);
    int rc = compress(packed.data(), &packed_size, raw, static_cast<uLong>(length));
    if (rc != Z_OK) throw CZipException(rc);
    ByteWriter out;
    out.PutBytes("QM", 2);
    out.PutU16(1);
    out.PutU32(static_cast<uint32_t>(length));
    out.PutU32(static_cast<uint32_t>(packed_size));
    out.PutU32(static_cast<uint32_t>(crc32(0, raw, static_cast<uInt>(length))));
    out.PutBytes(packed.data(), packed_size);
    return out.Take();
}
