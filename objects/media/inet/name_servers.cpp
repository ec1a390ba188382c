/*
 * Collects DNS server addresses from two kinds of source, separated text and a binary adapter
 * block, and appends them to the caller's list. The text reader keeps duplicates, while the block
 * reader drops them and stops adding at a limit.
 */
#include "objects/media/inet/name_servers.h"

#include <algorithm>
#include <cstring>

void AppendNameServerText(const std::string& text, std::vector<Ipv4Bytes>* list)
{
    static const char kSeparators[] = " ,;\t";
    size_t at = 0;
    while ((at = text.find_first_not_of(kSeparators, at)) != std::string::npos) {
        size_t end = text.find_first_of(kSeparators, at);
        if (end == std::string::npos) end = text.size();
        list->push_back(ParseAddressText(text.substr(at, end - at)));
        at = end;
    }
}

static uint32_t word_at(const uint8_t* block, size_t offset)
{
    uint32_t value;
    memcpy(&value, block + offset, 4);
    return value;  // the driver's block is little-endian like its machine
}

bool AppendDhcpNameServers(const uint8_t* block, size_t length, std::vector<Ipv4Bytes>* list)
{
    constexpr size_t kFirstEntry = 32, kEntrySize = 44;
    if (length < 4) return false;
    uint32_t adapters = word_at(block, 0);
    bool seen = false;
    for (uint64_t i = 0; i < adapters; ++i) {
        // The sum is done in 64 bits, so a huge adapter count cannot wrap it back into the block.
        uint64_t entry = kFirstEntry + i * kEntrySize;
        if (entry + 8 > length) break;
        uint64_t bytes = word_at(block, (size_t)entry);
        uint64_t offset = word_at(block, (size_t)entry + 4);
        // The offset is tested first so that length - offset cannot wrap below zero.
        if (offset > length || bytes > length - offset) continue;
        for (uint64_t k = 0; k + 4 <= bytes; k += 4) {
            Ipv4Bytes address;
            memcpy(&address, block + offset + k, 4);
            // Set before the duplicate and limit tests, so a block that adds nothing new still
            // counts as having answered.
            seen = true;
            if (list->size() < kDhcpListLimit && std::find(list->begin(), list->end(), address) == list->end())
                list->push_back(address);
        }
    }
    return seen;
}
