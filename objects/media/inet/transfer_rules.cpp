/*
 * Small stateless functions that turn host texts, byte counts and calendar fields into the values
 * an HTTP or FTP transfer needs.
 */
#include "objects/media/inet/transfer_rules.h"

#include <algorithm>
#include <cctype>

#include "engine/corelib/date_core.h"

std::string StripFtpHostScheme(const std::string& host)
{
    size_t scheme = host.find("://");
    if (scheme != std::string::npos) return host.substr(scheme + 3);
    size_t drive = host.find(":\\\\");
    if (drive != std::string::npos) return host.substr(drive + 3);
    return host;
}

bool FtpTextFitsCommand(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

ProxyAccess FtpProxyAccess(const std::string& proxy)
{
    if (proxy.empty()) return kProxyPreconfig;
    std::string lower = proxy;
    // tolower is only defined for unsigned char values and EOF, so the lambda takes the character
    // as unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return (char)tolower(c); });
    return lower == "direct" ? kProxyDirect : kProxyNamed;
}

int64_t TransferPercent(uint64_t done, uint64_t size)
{
    if (size == 0) return 100;
    // Multiplying before the integer division keeps the fraction: 1 of 3 gives 33, where dividing
    // first would give 0.
    return (int64_t)(done * 100 / size);
}

size_t CustomHeaderBufferSize(size_t name_length) { return std::max<size_t>(20, name_length + 1); }

double CalendarTimeValue(int year, int month, int day, int hour, int minute, int second, int ms)
{
    // date_make_time counts months from 0, so January goes in as 0.
    return date_make_time(year, month - 1, day, hour, minute, second, ms);
}
