// The mail-exchanger question to a DNS server and the reading of its answer.
// Answers come from the network: every read is bounded by the message, name
// pointers may only point backwards, and a name is at most 255 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MxRecord {
    uint32_t preference;
    std::string exchange;
};

constexpr size_t kDnsNameLimit = 255;
constexpr uint16_t kDnsQueryId = 0x5A5A;

// The query message: header (recursion desired, one question), the domain
// as labels, QTYPE MX, QCLASS IN. False for a domain that labels cannot hold
// (an empty part or a part over 63 bytes).
bool BuildDnsMxQuery(const std::string& domain, std::vector<uint8_t>* query);

// The name at *position: its text and, in *position, the place after it.
// False for a name that runs past the message, loops or grows too long.
bool ReadDnsName(const uint8_t* message, size_t length, size_t* position, std::string* name);

// The MX records of an answer in their order; false for a malformed message
// (records read before the fault are dropped).
bool ParseDnsMxAnswers(const uint8_t* message, size_t length, std::vector<MxRecord>* records);
