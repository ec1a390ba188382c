// Keeps Winsock started for the length of one network operation.
#pragma once

#include <winsock2.h>

class WinsockSession {
public:
    WinsockSession() { started_ = WSAStartup(MAKEWORD(2, 2), &data_) == 0; }
    ~WinsockSession()
    {
        if (started_) WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    bool started() const { return started_; }

private:
    WSADATA data_;
    bool started_;
};

// A socket closed when it goes out of scope.
class ScopedSocket {
public:
    explicit ScopedSocket(SOCKET s) : socket_(s) {}
    ~ScopedSocket()
    {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
    }
    ScopedSocket(const ScopedSocket&) = delete;
    ScopedSocket& operator=(const ScopedSocket&) = delete;
    SOCKET get() const { return socket_; }
    bool valid() const { return socket_ != INVALID_SOCKET; }

private:
    SOCKET socket_;
};

// Send and receive time-outs in milliseconds.
inline void set_socket_timeouts(SOCKET s, DWORD milliseconds)
{
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&milliseconds, sizeof milliseconds);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, (const char*)&milliseconds, sizeof milliseconds);
}
