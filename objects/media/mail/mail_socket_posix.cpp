/*
 * Opens blocking IPv4 TCP connections with the BSD socket calls and hands them out as MailChannel
 * objects. MailConnect creates the socket, wraps it in a channel, sets the time-outs, resolves the
 * host and connects. The channel owns the descriptor until it is destroyed and keeps the errno of
 * a failed call for LastErrorText.
 */
#include "objects/media/mail/mail_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

class SocketChannel : public MailChannel {
public:
    explicit SocketChannel(int socket) : socket_(socket) {}
    ~SocketChannel() override { close(socket_); }

    int Send(const char* bytes, int count) override
    {
        // MSG_NOSIGNAL turns a write to a connection the peer has closed into an EPIPE error;
        // without it SIGPIPE would end the process by default.
        ssize_t sent = send(socket_, bytes, static_cast<size_t>(count), MSG_NOSIGNAL);
        if (sent <= 0) error_ = errno;
        return static_cast<int>(sent);
    }

    int Receive(char* buffer, int size) override
    {
        ssize_t received = recv(socket_, buffer, static_cast<size_t>(size), 0);
        if (received < 0) error_ = errno;
        // recv reports an orderly close as 0 and sets no errno, so LastErrorText gets a code
        // chosen here.
        if (received == 0) error_ = ECONNRESET;  // the peer closed the connection
        return static_cast<int>(received);
    }

    std::string LastErrorText() override { return std::strerror(error_); }

private:
    int socket_;
    int error_ = 0;
};

bool resolve(const std::string& host, in_addr* address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found) {
        *address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
        return true;
    }
    // inet_pton returns 0 for text that is not a dotted address, so only 1 means success.
    return inet_pton(AF_INET, host.c_str(), address) == 1;
}

}  // namespace

std::unique_ptr<MailChannel> MailConnect(const std::string& host, unsigned short port)
{
    int s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s < 0) return nullptr;
    // From here the channel owns the socket, and the early returns below close it.
    auto channel = std::make_unique<SocketChannel>(s);
    timeval timeout{60, 0};
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (!resolve(host, &peer.sin_addr)) return nullptr;
    if (connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) return nullptr;
    return channel;
}

std::string MailLocalHostName()
{
    char name[256];
    if (gethostname(name, sizeof name) == 0) {
        // POSIX leaves open whether a truncated name is terminated.
        name[sizeof name - 1] = '\0';
        return name;
    }
    in_addr address{};
    char dotted[INET_ADDRSTRLEN] = "127.0.0.1";
    if (resolve("localhost", &address)) inet_ntop(AF_INET, &address, dotted, sizeof dotted);
    return dotted;
}
