/*
 * Builds ping requests, recognises their replies in raw datagrams and words the results.
 * Identifier, sequence and tick are copied in machine order both ways, so a reply's fields compare
 * directly with what was sent.
 */
#include "objects/media/inet/echo_packet.h"

#include <cstring>

static uint16_t machine16(const uint8_t* at)
{
    uint16_t value;
    memcpy(&value, at, 2);
    return value;
}

uint16_t InternetChecksum(const uint8_t* bytes, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2) sum += machine16(bytes + i);
    if (i < length) sum += bytes[i];
    sum = (sum >> 16) + (sum & 0xFFFF);
    // The first fold can carry again: 0x1FFFF becomes 0x10000, this step makes it 0x10001, and the
    // cast keeps 0x0001 before complementing.
    sum += sum >> 16;
    return (uint16_t)~sum;
}

void BuildEchoRequest(uint16_t identifier, uint16_t sequence, uint32_t send_tick, uint8_t out[kEchoRequestSize])
{
    memset(out, 0, kEchoRequestSize);
    out[0] = 8;  // echo request
    // Identifier and sequence go out in machine order, as the replies are read.
    memcpy(out + 4, &identifier, 2);
    memcpy(out + 6, &sequence, 2);
    memcpy(out + 8, &send_tick, 4);
    for (size_t i = 0; i < kEchoDataSize; ++i) out[12 + i] = (uint8_t)(0x20 + i);
    // The checksum field must still be zero here, as memset left it, because the sum runs over the
    // whole packet.
    uint16_t checksum = InternetChecksum(out, kEchoRequestSize);
    memcpy(out + 2, &checksum, 2);
}

bool ReadEchoReply(const uint8_t* datagram, size_t length, uint16_t identifier, EchoReply* reply)
{
    constexpr size_t kIpHeader = 20;
    // 32 bytes at least: the IP header, 8 bytes of ICMP header and the 4-byte tick. Type 0 is an
    // echo reply.
    if (length < kIpHeader + 12 || datagram[kIpHeader] != 0) return false;
    if (machine16(datagram + kIpHeader + 4) != identifier) return false;
    reply->ttl = datagram[8];
    reply->sequence = machine16(datagram + kIpHeader + 6);
    memcpy(&reply->send_tick, datagram + kIpHeader + 8, 4);
    return true;
}

std::string UnknownHostText(const std::string& host) { return "Unkown host " + host; }

std::string RawPingStartText(const std::string& host, Ipv4Bytes address)
{
    return "Pinging " + host + " [" + DottedAddress(address) + "]: with " + std::to_string(kEchoDataSize) +
           " bytes of data:\n\n";
}

std::string IcmpReplyText(Ipv4Bytes from, uint32_t milliseconds, unsigned ttl)
{
    return "Reply from " + DottedAddress(from) + ": bytes=" + std::to_string(kEchoDataSize) +
           " time=" + std::to_string(milliseconds) + "ms TTL=" + std::to_string(ttl);
}

std::string RawReplyText(Ipv4Bytes from, uint32_t milliseconds, const EchoReply& reply)
{
    return IcmpReplyText(from, milliseconds, reply.ttl) + " icmp_seq=" + std::to_string(reply.sequence);
}
