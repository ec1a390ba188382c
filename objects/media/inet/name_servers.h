// The configured DNS name servers: the registry's "NameServer" texts and
// the block the Windows 95/98 DHCP driver hands back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/media/inet/address_text.h"

// The addresses of a "NameServer" text, split at blanks, commas,
// semicolons and tabs; a malformed piece gives kInvalidAddress.
void AppendNameServerText(const std::string& text, std::vector<Ipv4Bytes>* list);

constexpr size_t kDhcpListLimit = 16;

// The name servers of the DHCP driver's block: the adapter count, then
// 44-byte adapter entries from offset 32, each giving the byte length and
// the offset of its addresses. Appends addresses not yet listed while the
// list holds fewer than kDhcpListLimit; answers whether any address was
// seen. Entries that point outside the block are skipped.
bool AppendDhcpNameServers(const uint8_t* block, size_t length, std::vector<Ipv4Bytes>* list);
