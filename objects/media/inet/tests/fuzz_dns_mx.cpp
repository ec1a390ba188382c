// Any bytes as a DNS answer: the reader must refuse or accept them without
// reading outside the message.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "objects/media/inet/dns_mx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> message(data, data + size);  // exact size, so overreads are caught
    std::vector<MxRecord> records;
    ParseDnsMxAnswers(message.data(), message.size(), &records);
    return 0;
}
