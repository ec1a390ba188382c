// The mail-exchanger query over TCP: a 2-byte big-endian length before the
// message each way.
#include <winsock2.h>
#include <windows.h>

#include "objects/media/inet/inet_system.h"
#include "objects/media/inet/winsock_session.h"

namespace {

constexpr DWORD kDnsTimeout = 10000;
constexpr size_t kLengthPrefix = 2;

// send may take only part of the bytes, so the loop advances by what was accepted until none are
// left.
bool send_all(SOCKET s, const uint8_t* bytes, size_t length)
{
    while (length > 0) {
        int sent = send(s, (const char*)bytes, (int)length, 0);
        if (sent == SOCKET_ERROR || sent == 0) return false;
        bytes += sent;
        length -= (size_t)sent;
    }
    return true;
}

// Exactly length bytes; a failed or closed receive fails.
bool receive_all(SOCKET s, uint8_t* bytes, size_t length)
{
    while (length > 0) {
        int received = recv(s, (char*)bytes, (int)length, 0);
        if (received == SOCKET_ERROR || received == 0) return false;
        bytes += received;
        length -= (size_t)received;
    }
    return true;
}

}  // namespace

bool DnsQueryMx(const std::string& domain, const std::string& server, uint16_t port, std::vector<MxRecord>* records)
{
    // Cleared first, so a failure before the answer is parsed leaves no records from an earlier
    // call.
    records->clear();
    std::vector<uint8_t> query;
    if (!BuildDnsMxQuery(domain, &query) || query.size() > 0xFFFF) return false;
    WinsockSession session;
    // Declared after the session, so the socket object is destroyed before it on each return path.
    ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!s.valid()) return false;
    set_socket_timeouts(s.get(), kDnsTimeout);
    Ipv4Bytes address;
    if (!ResolveHost(server, &address)) return false;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // Ipv4Bytes already holds the bytes in network order, so only the port needs htons.
    to.sin_addr.s_addr = address;
    if (connect(s.get(), (const sockaddr*)&to, sizeof to) == SOCKET_ERROR) return false;
    // The size was limited to 0xFFFF above, so two bytes hold it: the query for "example.com" has
    // 29 bytes and gets the prefix 00 1D.
    uint8_t prefix[kLengthPrefix] = {(uint8_t)(query.size() >> 8), (uint8_t)query.size()};
    if (!send_all(s.get(), prefix, sizeof prefix) || !send_all(s.get(), query.data(), query.size())) return false;
    if (!receive_all(s.get(), prefix, sizeof prefix)) return false;
    // A length of 0 gives an empty buffer; receive_all then succeeds without reading, and the
    // parser refuses it as shorter than a header.
    std::vector<uint8_t> answer((size_t)(prefix[0] << 8 | prefix[1]));
    if (!receive_all(s.get(), answer.data(), answer.size())) return false;
    return ParseDnsMxAnswers(answer.data(), answer.size(), records);
}
