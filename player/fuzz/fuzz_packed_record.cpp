/*
 * Decodes the input as one packed record and ignores the result.
 */
#include <cstdint>
#include <vector>

#include "packed_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> raw;
    DecodePackedRecord(data, size, raw);
    return 0;
}
