// Asynchronous sockets of our class library: non-blocking Windows Sockets
// whose network events arrive as notifications on the thread that made
// them. Windows Sockets posts each event to a hidden window of that thread;
// its message loop calls the socket's On... handlers, in order and one at a
// time (see socket_notifications.h).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

namespace classlib {

// Starts Windows Sockets 1.1 for the process (the first call does the work;
// later calls answer the same). The sockets below start it themselves too.
bool StartSockets();

class AsyncSocket {
 public:
  static constexpr long kAllEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

  AsyncSocket() = default;
  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;
  virtual ~AsyncSocket();  // closes the socket

  SOCKET handle() const { return socket_; }

  // Makes an IPv4 socket of the type, selects the events for notification
  // and binds it to the port and address (null: any local address). A
  // socket that is already open is refused (WSAEISCONN).
  bool Create(unsigned port = 0, int type = SOCK_STREAM, long events = kAllEvents, const char* address = nullptr);
  // The address is a dotted IPv4 address; null binds to any.
  bool Bind(unsigned port, const char* address = nullptr);
  // The host is a dotted address or a name (looked up, which blocks). A
  // connection under way answers false with WSAEWOULDBLOCK; OnConnect
  // follows when it is made or has failed.
  bool Connect(const char* host, unsigned port);
  bool Listen(int backlog = 5);
  // Accepts a waiting connection into `connected`, which must not be open;
  // it inherits this socket's selected events.
  virtual bool Accept(AsyncSocket& connected, sockaddr* address = nullptr, int* address_length = nullptr);
  bool AsyncSelect(long events = kAllEvents);
  virtual void Close();
  bool ShutDown(int how = SD_SEND);

  bool GetPeerName(std::string* address, unsigned* port);
  bool GetSockName(std::string* address, unsigned* port);
  bool GetSockOpt(int option, void* value, int* length, int level = SOL_SOCKET);
  bool SetSockOpt(int option, const void* value, int length, int level = SOL_SOCKET);
  bool IOCtl(long command, u_long* argument);

  // Byte counts as the system gives them: 0 after an orderly close, -1 (the
  // reason in WSAGetLastError) on failure.
  virtual int Receive(void* buffer, int length, int flags = 0);
  int ReceiveFrom(void* buffer, int length, std::string* address, unsigned* port, int flags = 0);
  virtual int Send(const void* buffer, int length, int flags = 0);
  // A null address sends to the broadcast address.
  int SendTo(const void* buffer, int length, unsigned port, const char* address, int flags = 0);

 protected:
  // The notifications; error is 0 when the event is normal.
  virtual void OnReceive(int error) {}
  virtual void OnSend(int error) {}
  virtual void OnOutOfBandData(int error) {}
  virtual void OnAccept(int error) {}
  virtual void OnConnect(int error) {}
  virtual void OnClose(int error) {}

 private:
  friend class SocketWindow;
  void Attach(SOCKET socket);
  void Notify(long event, int error);

  SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace classlib
