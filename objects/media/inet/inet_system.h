// The network services behind the Inet and IPConfig classes (Windows only).
// Each call blocks until it ends; none raises a script error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "objects/media/inet/address_text.h"
#include "objects/media/inet/dns_mx.h"
#include "objects/media/inet/interface_table.h"

// Ping event kinds.
enum PingEvent {
    kPingTimedOut = 0,
    kPingUnreachable = 1,
    kPingFailedToStart = 2,
    kPingStarting = 3,
    kPingReply = 4,
};
using PingCallback = std::function<void(int kind, int number, const std::string& text)>;

// Sends count echo requests (through ICMP.DLL, else over a raw socket) and
// answers the number of replies; events go to the callback when there is one.
int PingHost(const std::string& host, int count, const PingCallback& callback);

constexpr uint16_t kDnsPort = 53;

// Asks the server, over TCP, for the mail exchangers of the domain; false
// when the server cannot be reached or its answer is malformed.
bool DnsQueryMx(const std::string& domain, const std::string& server, uint16_t port, std::vector<MxRecord>* records);

// The interface table from the SNMP agent; empty when the agent is missing.
InterfaceTable ReadInterfaceTable();

// The configured name servers; empty when none can be read.
std::vector<Ipv4Bytes> ReadNameServers();

// The host's first address (by name, else as address text); false when it
// does not resolve.
bool ResolveHost(const std::string& host, Ipv4Bytes* address);
