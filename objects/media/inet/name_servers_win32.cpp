// The configured name servers: the TCP/IP parameters in the registry on the
// NT family; the MSTCP key or the DHCP virtual driver on Windows 95/98.
#include <windows.h>

#include <string>
#include <vector>

#include "objects/media/inet/inet_system.h"
#include "objects/media/inet/name_servers.h"

namespace {

const char kTcpipParameters[] = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\parameters";

// Owns one opened key and closes it at the end of the scope. A failed open leaves null, so callers
// test get() before using it.
class RegistryKey {
public:
    RegistryKey(HKEY parent, const char* path)
    {
        if (RegOpenKeyExA(parent, path, 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~RegistryKey()
    {
        if (key_) RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_;
};

// The key's "NameServer" text appended to the list; false when it is not a
// string of at least 2 bytes.
bool read_name_server_value(HKEY key, std::vector<Ipv4Bytes>* list)
{
    DWORD type = 0, size = 0;
    // An empty string is stored as its terminator alone, 1 byte, and so counts as no value. On
    // Windows 95/98 that sends the search on to the DHCP driver.
    if (RegQueryValueExA(key, "NameServer", nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ ||
        size < 2)
        return false;
    std::string text(size, '\0');
    if (RegQueryValueExA(key, "NameServer", nullptr, &type, (BYTE*)&text[0], &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    text.resize(std::min<size_t>(text.find('\0'), size));
    AppendNameServerText(text, list);
    return true;
}

// Gathers addresses from the Transient key, the parameters key and then each interface's key, in
// that order and with duplicates kept. It answers false only when the parameters key cannot be
// opened; ReadNameServers then also discards what Transient gave.
bool name_servers_nt(std::vector<Ipv4Bytes>* list)
{
    list->reserve(16);
    {
        RegistryKey transient(HKEY_LOCAL_MACHINE, (std::string(kTcpipParameters) + "\\Transient").c_str());
        if (transient.get()) read_name_server_value(transient.get(), list);
    }
    RegistryKey parameters(HKEY_LOCAL_MACHINE, kTcpipParameters);
    if (!parameters.get()) return false;
    read_name_server_value(parameters.get(), list);
    RegistryKey interfaces(parameters.get(), "Interfaces");
    if (!interfaces.get()) return true;
    char name[261];
    for (DWORD i = 0;; ++i) {
        // RegEnumKeyExA overwrites the length with that of the name it found, so it is set back to
        // the full buffer size each time round.
        DWORD length = sizeof name;
        LONG status = RegEnumKeyExA(interfaces.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
        // A name too long for the buffer is passed over; the loop still moves on to the next
        // index.
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) break;
        RegistryKey adapter(interfaces.get(), name);
        if (adapter.get()) read_name_server_value(adapter.get(), list);
    }
    return true;
}

// The DHCP virtual driver's adapter block; empty when it cannot be asked.
std::vector<uint8_t> dhcp_driver_block()
{
    HANDLE driver = INVALID_HANDLE_VALUE;
    for (const char* name : {"\\\\.\\VDHCP", "\\\\.\\VDHCP.VXD"}) {
        driver = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (driver != INVALID_HANDLE_VALUE) break;
    }
    if (driver == INVALID_HANDLE_VALUE) return {};
    // The first request offers only 4 bytes. When that is too small, the size needed is read from
    // those bytes and the request is repeated with a buffer of that size.
    std::vector<uint8_t> block(4, 0);
    DWORD returned = 0;
    DWORD status = DeviceIoControl(driver, 1, block.data(), 4, block.data(), 4, &returned, nullptr)
                       ? ERROR_SUCCESS
                       : GetLastError();
    if ((status & 0xFFFF) == ERROR_BUFFER_OVERFLOW) {
        DWORD needed;
        memcpy(&needed, block.data(), 4);
        // A size below 4 bytes or above 1 MiB is not tried. The status then still holds the
        // overflow, so the answer is an empty block.
        if (needed >= 4 && needed <= 0x100000) {
            block.assign(needed, 0);
            status = DeviceIoControl(driver, 1, block.data(), needed, block.data(), needed, &returned, nullptr)
                         ? ERROR_SUCCESS
                         : GetLastError();
        }
    }
    CloseHandle(driver);
    if ((status & 0xFFFF) != 0) return {};
    return block;
}

// A NameServer text in the registry wins; the DHCP driver is asked only when there is none.
bool name_servers_9x(std::vector<Ipv4Bytes>* list)
{
    RegistryKey mstcp(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\VxD\\MSTCP");
    if (!mstcp.get()) return false;
    list->clear();
    std::vector<Ipv4Bytes> configured;
    if (read_name_server_value(mstcp.get(), &configured)) {
        // Cuts the list to the same limit that the DHCP reader keeps; the minimum means it can
        // never grow.
        configured.resize(std::min(configured.size(), kDhcpListLimit));
        *list = configured;
        return true;
    }
    std::vector<uint8_t> block = dhcp_driver_block();
    // An empty block is fine here, as the reader checks the length before it touches the data.
    return AppendDhcpNameServers(block.data(), block.size(), list);
}

}  // namespace

std::vector<Ipv4Bytes> ReadNameServers()
{
    std::vector<Ipv4Bytes> list;
    OSVERSIONINFOA version = {};
    // GetVersionExA requires the structure's size to be filled in before the call.
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    bool read = version.dwPlatformId == VER_PLATFORM_WIN32_NT ? name_servers_nt(&list) : name_servers_9x(&list);
    if (!read) list.clear();
    return list;
}
