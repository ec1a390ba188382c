// Portable rules of the HTTP and FTP members: host texts, proxy choice,
// progress, header buffers and response times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The host of an FTP client: everything up to and including the first
// "://" is dropped, or, without one, up to the first ":\\".
std::string StripFtpHostScheme(const std::string& host);

// Whether a remote path, user name or password may go to the server: a CR
// or LF inside would end the FTP command early and let the rest of the text
// run as a command of its own.
bool FtpTextFitsCommand(const std::string& text);

// Access types of the root handle: the system's configuration, direct, or
// through the named proxy ("direct" in any case means direct).
enum ProxyAccess { kProxyPreconfig = 0, kProxyDirect = 1, kProxyNamed = 3 };
ProxyAccess FtpProxyAccess(const std::string& proxy);

// Progress of a transfer in percent (100 for an empty file).
int64_t TransferPercent(uint64_t done, uint64_t size);

// The first buffer for a custom header query: room for the name and its
// terminator, at least 20 bytes.
size_t CustomHeaderBufferSize(size_t name_length);

// Milliseconds since 1970 (UTC) of a calendar time with month 1 to 12.
double CalendarTimeValue(int year, int month, int day, int hour, int minute, int second, int ms);
