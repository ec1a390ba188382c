/*
 * Opens blocking IPv4 TCP connections through Windows Sockets and hands them out as MailChannel
 * objects. Both public functions start the library first, since other socket calls fail until that
 * is done. A channel owns its socket until destroyed and keeps the Winsock code of a failed call
 * for LastErrorText.
 */
#include "objects/media/mail/mail_socket.h"

#include <winsock2.h>

#include "player/system_error.h"

namespace {

const DWORD kTimeoutMs = 60000;

bool winsock_started()
{
    // The static initializer runs WSAStartup once, on the first call; later calls return that
    // first result, so a failed start is not tried again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

class SocketChannel : public MailChannel {
public:
    explicit SocketChannel(SOCKET socket) : socket_(socket) {}
    ~SocketChannel() override { closesocket(socket_); }

    int Send(const char* bytes, int count) override
    {
        int sent = send(socket_, bytes, count, 0);
        // Winsock keeps its errors apart from errno, and a later call may replace the code, so it
        // is saved at once.
        if (sent <= 0) error_ = WSAGetLastError();
        return sent;
    }

    int Receive(char* buffer, int size) override
    {
        int received = recv(socket_, buffer, size, 0);
        if (received < 0) error_ = WSAGetLastError();
        if (received == 0) error_ = WSAECONNRESET;  // the peer closed the connection
        return received;
    }

    std::string LastErrorText() override
    {
        return SystemErrorText(static_cast<uint32_t>(error_), kSystemTextSystemLanguage, 511);
    }

private:
    SOCKET socket_;
    int error_ = 0;
};

bool resolve(const std::string& host, in_addr* address)
{
    if (hostent* entry = gethostbyname(host.c_str())) {
        if (entry->h_addrtype == AF_INET && entry->h_addr_list[0]) {
            memcpy(address, entry->h_addr_list[0], sizeof *address);
            return true;
        }
    }
    unsigned long dotted = inet_addr(host.c_str());
    if (dotted == INADDR_NONE) return false;
    address->s_addr = dotted;
    return true;
}

}  // namespace

std::unique_ptr<MailChannel> MailConnect(const std::string& host, unsigned short port)
{
    if (!winsock_started()) return nullptr;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return nullptr;
    // The channel now owns the socket, so a failed lookup or connect below also closes it.
    auto channel = std::make_unique<SocketChannel>(s);
    // Winsock takes these time-outs as a DWORD in milliseconds, not as a timeval.
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&kTimeoutMs), sizeof kTimeoutMs);
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&kTimeoutMs), sizeof kTimeoutMs);

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (!resolve(host, &peer.sin_addr)) return nullptr;
    if (connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) return nullptr;
    return channel;
}

std::string MailLocalHostName()
{
    if (!winsock_started()) return "127.0.0.1";
    char name[256];
    if (gethostname(name, sizeof name) == 0) return name;
    in_addr address{};
    return resolve("localhost", &address) ? inet_ntoa(address) : "127.0.0.1";
}
