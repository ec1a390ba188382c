// PackedRecord: the compressed form of the project resources.
//   "QM", version 1 (16 bits), raw size, packed size, CRC-32 of the raw
//   bytes (written, never checked), then a zlib stream of packed size bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Largest raw size a record may declare. Project resources are small; the
// cap keeps a corrupt header from asking for gigabytes.
constexpr uint32_t kMaxPackedRawSize = 64u << 20;

// Decodes a record; throws CZipException with the failure's text.
std::vector<uint8_t> DecodePackedRecordOrThrow(const uint8_t* record, size_t length);
// The same, answering false without a message on failure.
bool DecodePackedRecord(const uint8_t* record, size_t length, std::vector<uint8_t>& raw);
// The same, showing a failure with ReportException.
bool DecodePackedRecordReport(const uint8_t* record, size_t length, std::vector<uint8_t>& raw);

std::vector<uint8_t> EncodePackedRecord(const uint8_t* raw, size_t length);
inline std::vector<uint8_t> EncodePackedRecord(const std::vector<uint8_t>& raw)
{
    return EncodePackedRecord(raw.data(), raw.size());
}
