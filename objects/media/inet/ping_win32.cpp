// Ping through ICMP.DLL when it is there, else over a raw ICMP socket.
#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <memory>

#include "objects/media/inet/closing_handle_win32.h"
#include "objects/media/inet/echo_packet.h"
#include "objects/media/inet/inet_system.h"
#include "objects/media/inet/winsock_session.h"

namespace {

// How long IcmpSendEcho may wait for one request, in milliseconds, not for the whole run.
constexpr DWORD kIcmpTimeout = 5000;
constexpr DWORD kRawTimeout = 1000;

// The reply record IcmpSendEcho writes at the start of its buffer.
struct IcmpEchoReply {
    // The reply buffer is cast to this structure, so the order and types of the fields must match
    // the platform's own reply record.
    ULONG address;
    ULONG status;
    ULONG round_trip_time;
    USHORT data_size;
    USHORT reserved;
    void* data;
    struct {
        UCHAR ttl, tos, flags, options_size;
        UCHAR* options_data;
    } options;
};

// IcmpSendEcho's buffer: the reply record, the echoed data and room for an
// ICMP error message, as the platform documents.
constexpr DWORD kIcmpReplyBufferSize = sizeof(IcmpEchoReply) + kEchoDataSize + 8;

typedef HANDLE(WINAPI* IcmpCreateFileProc)(void);
typedef BOOL(WINAPI* IcmpCloseHandleProc)(HANDLE);
typedef DWORD(WINAPI* IcmpSendEchoProc)(HANDLE, ULONG, LPVOID, WORD, void*, LPVOID, DWORD, DWORD);

// An empty callback is allowed; the event is then dropped.
void notify(const PingCallback& callback, int kind, int number, const std::string& text)
{
    if (callback) callback(kind, number, text);
}

// Keeps a DLL loaded for a scope. Function pointers taken from it are valid only while this object
// lives.
class Library {
public:
    explicit Library(const char* name) : module_(LoadLibraryA(name)) {}
    ~Library()
    {
        if (module_) FreeLibrary(module_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

struct GlobalMemoryFree {
    void operator()(void* memory) const { GlobalFree(memory); }
};
using GlobalMemory = std::unique_ptr<void, GlobalMemoryFree>;

// Answers false when ICMP.DLL cannot do the work, so the raw socket is tried.
bool ping_with_icmp_dll(const std::string& host, int count, const PingCallback& callback, int* replies)
{
    *replies = 0;
    // Declared before the ICMP handle, so it is destroyed after it: the handle's close function
    // lives in this DLL.
    Library icmp("ICMP.DLL");
    if (!icmp.get()) return false;
    Ipv4Bytes address;
    // An unknown host answers true although nothing was sent. The event has been reported, and
    // false would make PingHost try the raw socket and report the same failure again.
    if (!ResolveHost(host, &address)) {
        notify(callback, kPingFailedToStart, 0, UnknownHostText(host));
        return true;
    }
    auto create = (IcmpCreateFileProc)(void*)GetProcAddress(icmp.get(), "IcmpCreateFile");
    auto close = (IcmpCloseHandleProc)(void*)GetProcAddress(icmp.get(), "IcmpCloseHandle");
    auto send = (IcmpSendEchoProc)(void*)GetProcAddress(icmp.get(), "IcmpSendEcho");
    if (!create || !close || !send) return false;
    ClosingHandle handle(create(), close);
    if (!handle.valid()) return false;
    GlobalMemory buffer(GlobalAlloc(GMEM_FIXED, kIcmpReplyBufferSize));
    // None of the false answers up to here has sent an event, so the raw socket path can start
    // afresh.
    if (!buffer) return false;
    uint8_t data[kEchoDataSize];
    memset(data, 0xAA, sizeof data);
    for (int i = 0; i < count; ++i) {
        // Cleared for each request so that nothing from the previous reply is left in the record.
        memset(buffer.get(), 0, kIcmpReplyBufferSize);
        if (send(handle.get(), address, data, sizeof data, nullptr, buffer.get(), kIcmpReplyBufferSize,
                 kIcmpTimeout)) {
            const IcmpEchoReply* reply = (const IcmpEchoReply*)buffer.get();
            ++*replies;
            notify(callback, kPingReply, (int)reply->round_trip_time,
                   IcmpReplyText(reply->address, reply->round_trip_time, reply->options.ttl));
        } else {
            notify(callback, kPingUnreachable, 0, "Destination host unreachable");
        }
    }
    return true;
}

// Waits for the echo reply to one request; true when it came.
bool await_reply(SOCKET s, uint16_t identifier, const PingCallback& callback)
{
    uint8_t datagram[1024];
    // A raw ICMP socket also receives ICMP traffic meant for others, so datagrams that are not our
    // reply are passed over until one matches or receiving fails.
    while (true) {
        sockaddr_in from;
        int from_length = sizeof from;
        int received = recvfrom(s, (char*)datagram, sizeof datagram, 0, (sockaddr*)&from, &from_length);
        if (received == SOCKET_ERROR) {
            // The 1000 handed to the callback is the value of kRawTimeout; the two must change
            // together.
            if (WSAGetLastError() == WSAETIMEDOUT) notify(callback, kPingTimedOut, 1000, "Request timed out");
            return false;
        }
        EchoReply reply;
        if (!ReadEchoReply(datagram, (size_t)received, identifier, &reply)) continue;
        // The send time comes back inside the echoed packet, so no list of sent requests is kept.
        // Unsigned subtraction survives the tick counter's wrap: sent at 0xFFFFFFF0 and received
        // at 0x10 gives 32 ms.
        uint32_t elapsed = GetTickCount() - reply.send_tick;
        notify(callback, kPingReply, (int)elapsed, RawReplyText(from.sin_addr.s_addr, elapsed, reply));
        return true;
    }
}

// Sends one request at a time and waits for its answer before the next. Every failure during the
// set-up reports one kPingFailedToStart event and answers 0.
int ping_with_raw_socket(const std::string& host, int count, const PingCallback& callback)
{
    // Declared before the socket so that it outlives it; destruction runs in the reverse order.
    WinsockSession session;
    const protoent* protocol = getprotobyname("icmp");
    if (!protocol) {
        notify(callback, kPingFailedToStart, 0, "getprotobyname error");
        return 0;
    }
    ScopedSocket s(socket(AF_INET, SOCK_RAW, protocol->p_proto));
    if (!s.valid()) {
        notify(callback, kPingFailedToStart, 0, "socket error");
        return 0;
    }
    set_socket_timeouts(s.get(), kRawTimeout);
    Ipv4Bytes address;
    if (!ResolveHost(host, &address)) {
        notify(callback, kPingFailedToStart, 0, UnknownHostText(host));
        return 0;
    }
    // The ICMP identifier field has 16 bits, so only the low half of the process id is used:
    // process 70000 becomes 4464.
    uint16_t identifier = (uint16_t)GetCurrentProcessId();
    notify(callback, kPingStarting, 0, RawPingStartText(host, address));
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    int replies = 0;
    for (int sequence = 0; sequence < count; ++sequence) {
        uint8_t request[kEchoRequestSize];
        BuildEchoRequest(identifier, (uint16_t)sequence, GetTickCount(), request);
        if (sendto(s.get(), (const char*)request, sizeof request, 0, (const sockaddr*)&to, sizeof to) ==
            SOCKET_ERROR)
            notify(callback, kPingUnreachable, 0, "Destination host unreachable");
        if (await_reply(s.get(), identifier, callback)) ++replies;
    }
    return replies;
}

}  // namespace

// Asks the name service first and falls back to reading the text as a dotted address. The result
// is in network byte order on both paths, ready for sockaddr_in and IcmpSendEcho.
bool ResolveHost(const std::string& host, Ipv4Bytes* address)
{
    // A session of its own is needed because ping_with_icmp_dll calls this without having opened
    // one.
    WinsockSession session;
    if (const hostent* entry = gethostbyname(host.c_str())) {
        if (entry->h_addrtype == AF_INET && entry->h_length == 4 && entry->h_addr_list[0]) {
            // The entry belongs to Winsock and may be overwritten by a later lookup, so the
            // address is copied out.
            memcpy(address, entry->h_addr_list[0], 4);
            return true;
        }
    }
    *address = inet_addr(host.c_str());
    return *address != INADDR_NONE;
}

int PingHost(const std::string& host, int count, const PingCallback& callback)
{
    int replies = 0;
    // Once the DLL path has answered true its count is final, even when it is 0.
    if (ping_with_icmp_dll(host, count, callback, &replies)) return replies;
    return ping_with_raw_socket(host, count, callback);
}
