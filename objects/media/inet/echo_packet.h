// ICMP echo requests and replies for the raw-socket ping, and the texts the
// ping events carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "objects/media/inet/address_text.h"

constexpr size_t kEchoRequestSize = 44;
constexpr size_t kEchoDataSize = 32;

// The Internet checksum: 16-bit words in machine order, an odd last byte
// alone, the carries folded back, the sum complemented.
uint16_t InternetChecksum(const uint8_t* bytes, size_t length);

// Type 8, code 0, checksum, identifier, sequence, the send tick (machine
// order), then the bytes 0x20 to 0x3F.
void BuildEchoRequest(uint16_t identifier, uint16_t sequence, uint32_t send_tick, uint8_t out[kEchoRequestSize]);

struct EchoReply {
    uint8_t ttl;
    uint16_t sequence;
    uint32_t send_tick;
};

// A received datagram (IP header first) that is an echo reply to our
// identifier; false for anything else, including a short datagram.
bool ReadEchoReply(const uint8_t* datagram, size_t length, uint16_t identifier, EchoReply* reply);

// Event texts.
std::string UnknownHostText(const std::string& host);
std::string RawPingStartText(const std::string& host, Ipv4Bytes address);
std::string IcmpReplyText(Ipv4Bytes from, uint32_t milliseconds, unsigned ttl);
std::string RawReplyText(Ipv4Bytes from, uint32_t milliseconds, const EchoReply& reply);
