#include "async_socket.h"

#include <cstring>
#include <map>

#include "socket_address.h"
#include "socket_notifications.h"
#include "window.h"

namespace classlib {

namespace {

constexpr UINT kNotifyMessage = WM_USER + 1;   // from Windows Sockets: wParam the socket, lParam event and error
constexpr UINT kDeliverMessage = WM_USER + 2;  // delivers notifications taken from the queue by a Close

// The network events in the order a message carrying several is handled.
constexpr long kEventOrder[] = {FD_READ, FD_WRITE, FD_OOB, FD_ACCEPT, FD_CONNECT, FD_CLOSE};

}  // namespace

// The hidden window of one thread: it receives the notifications of every
// socket the thread made and hands them to their sockets.
class SocketWindow : public Window {
 public:
  bool Open() {
    WindowCreateArgs args;
    args.style = 0;
    args.parent = HWND_MESSAGE;
    return Create(args);
  }

  void Register(SOCKET socket, AsyncSocket* owner) { sockets_[socket] = owner; }

  // Called once the socket is closed, so nothing more can be posted for it.
  // What Windows Sockets posted for it before is still queued: every queued
  // notification moves into our own queue, in order, and the closed
  // socket's are dropped there.
  void Unregister(SOCKET socket) {
    sockets_.erase(socket);
    // Posted messages only: this may run inside the collector, where no
    // sent message may reach a window procedure that calls scripts.
    constexpr UINT kTakePosted = PM_REMOVE | PM_NOYIELD | PM_QS_POSTMESSAGE;
    MSG msg;
    while (PeekMessageW(&msg, hwnd(), kNotifyMessage, kNotifyMessage, kTakePosted)) Queue(msg.wParam, msg.lParam);
    queue_.Forget(socket);
    if (!queue_.empty() && !queue_.delivering()) PostMessageW(hwnd(), kDeliverMessage, 0, 0);
  }

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    switch (msg) {
      case kNotifyMessage:
        Queue(wparam, lparam);
        DeliverWaiting();
        return 0;
      case kDeliverMessage:
        DeliverWaiting();
        return 0;
      default:
        return DefaultHandling(msg, wparam, lparam);
    }
  }

 private:
  void Queue(WPARAM socket, LPARAM event_and_error) {
    queue_.Add({uintptr_t(socket), long(WSAGETSELECTEVENT(event_and_error)), int(WSAGETSELECTERROR(event_and_error))});
  }

  void DeliverWaiting() {
    queue_.DeliverAll([this](const SocketNotification& n) {
      for (long event : kEventOrder) {
        if (!(n.events & event)) continue;
        // Looked up for every event: a handler may have closed the socket.
        auto found = sockets_.find(SOCKET(n.socket));
        if (found == sockets_.end()) return;
        found->second->Notify(event, n.error);
      }
    });
  }

  std::map<SOCKET, AsyncSocket*> sockets_;
  SocketNotificationQueue queue_;
};

namespace {

// Sockets belong to the thread that made them, which must run a message loop.
thread_local SocketWindow* t_socket_window = nullptr;

SocketWindow* ThreadSocketWindow() {
  if (t_socket_window) return t_socket_window;
  if (!StartSockets()) {
    WSASetLastError(WSANOTINITIALISED);
    return nullptr;
  }
  auto* window = new SocketWindow;
  if (!window->Open()) {
    delete window;
    return nullptr;
  }
  t_socket_window = window;
  return window;
}

// A dotted address or a host name (looked up; this blocks).
bool ResolveHost(const char* host, in_addr* out) {
  uint32_t parsed;
  if (ParseIPv4Address(host, &parsed)) {
    out->s_addr = htonl(parsed);
    return true;
  }
  WSASetLastError(0);
  hostent* entry = gethostbyname(host);
  if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list[0]) {
    if (WSAGetLastError() == 0) WSASetLastError(WSAEINVAL);
    return false;
  }
  std::memcpy(&out->s_addr, entry->h_addr_list[0], 4);
  return true;
}

bool DescribeAddress(const sockaddr_in& a, std::string* address, unsigned* port) {
  *address = FormatIPv4Address(ntohl(a.sin_addr.s_addr));
  *port = ntohs(a.sin_port);
  return true;
}

}  // namespace

bool StartSockets() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data) == 0;
  }();
  return started;
}

AsyncSocket::~AsyncSocket() { AsyncSocket::Close(); }

void AsyncSocket::Attach(SOCKET socket) {
  socket_ = socket;
  if (t_socket_window) t_socket_window->Register(socket, this);
}

bool AsyncSocket::Create(unsigned port, int type, long events, const char* address) {
  if (socket_ != INVALID_SOCKET) {
    WSASetLastError(WSAEISCONN);
    return false;
  }
  if (!ThreadSocketWindow()) return false;
  SOCKET socket = ::socket(AF_INET, type, 0);
  if (socket == INVALID_SOCKET) return false;
  Attach(socket);
  if (AsyncSelect(events) && Bind(port, address)) return true;
  int error = WSAGetLastError();
  Close();
  WSASetLastError(error);
  return false;
}

bool AsyncSocket::Bind(unsigned port, const char* address) {
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_port = htons(u_short(port));
  uint32_t parsed = INADDR_ANY;
  if (address && !ParseIPv4Address(address, &parsed)) {
    WSASetLastError(WSAEINVAL);
    return false;
  }
  local.sin_addr.s_addr = htonl(parsed);
  return bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != SOCKET_ERROR;
}

bool AsyncSocket::Connect(const char* host, unsigned port) {
  sockaddr_in remote = {};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(u_short(port));
  if (!ResolveHost(host, &remote.sin_addr)) return false;
  return connect(socket_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != SOCKET_ERROR;
}

bool AsyncSocket::Listen(int backlog) { return listen(socket_, backlog) != SOCKET_ERROR; }

bool AsyncSocket::Accept(AsyncSocket& connected, sockaddr* address, int* address_length) {
  if (connected.socket_ != INVALID_SOCKET) {
    WSASetLastError(WSAEISCONN);
    return false;
  }
  SOCKET socket = accept(socket_, address, address_length);
  if (socket == INVALID_SOCKET) return false;
  connected.Attach(socket);  // it inherits our window, message and events
  return true;
}

bool AsyncSocket::AsyncSelect(long events) {
  SocketWindow* window = ThreadSocketWindow();
  if (!window) return false;
  return WSAAsyncSelect(socket_, window->hwnd(), kNotifyMessage, events) != SOCKET_ERROR;
}

void AsyncSocket::Close() {
  if (socket_ == INVALID_SOCKET) return;
  SOCKET socket = socket_;
  socket_ = INVALID_SOCKET;
  closesocket(socket);
  if (t_socket_window) t_socket_window->Unregister(socket);
}

bool AsyncSocket::ShutDown(int how) { return shutdown(socket_, how) != SOCKET_ERROR; }

bool AsyncSocket::GetPeerName(std::string* address, unsigned* port) {
  sockaddr_in a = {};
  int length = sizeof a;
  if (getpeername(socket_, reinterpret_cast<sockaddr*>(&a), &length) == SOCKET_ERROR) return false;
  return DescribeAddress(a, address, port);
}

bool AsyncSocket::GetSockName(std::string* address, unsigned* port) {
  sockaddr_in a = {};
  int length = sizeof a;
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &length) == SOCKET_ERROR) return false;
  return DescribeAddress(a, address, port);
}

bool AsyncSocket::GetSockOpt(int option, void* value, int* length, int level) {
  return getsockopt(socket_, level, option, static_cast<char*>(value), length) != SOCKET_ERROR;
}

bool AsyncSocket::SetSockOpt(int option, const void* value, int length, int level) {
  return setsockopt(socket_, level, option, static_cast<const char*>(value), length) != SOCKET_ERROR;
}

bool AsyncSocket::IOCtl(long command, u_long* argument) {
  return ioctlsocket(socket_, command, argument) != SOCKET_ERROR;
}

int AsyncSocket::Receive(void* buffer, int length, int flags) {
  return recv(socket_, static_cast<char*>(buffer), length, flags);
}

int AsyncSocket::ReceiveFrom(void* buffer, int length, std::string* address, unsigned* port, int flags) {
  sockaddr_in from = {};
  int from_length = sizeof from;
  int count = recvfrom(socket_, static_cast<char*>(buffer), length, flags, reinterpret_cast<sockaddr*>(&from),
                       &from_length);
  if (count != SOCKET_ERROR) DescribeAddress(from, address, port);
  return count;
}

int AsyncSocket::Send(const void* buffer, int length, int flags) {
  return send(socket_, static_cast<const char*>(buffer), length, flags);
}

int AsyncSocket::SendTo(const void* buffer, int length, unsigned port, const char* address, int flags) {
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(u_short(port));
  if (!address) to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  else if (!ResolveHost(address, &to.sin_addr)) return SOCKET_ERROR;
  return sendto(socket_, static_cast<const char*>(buffer), length, flags, reinterpret_cast<sockaddr*>(&to),
                sizeof to);
}

void AsyncSocket::Notify(long event, int error) {
  switch (event) {
    case FD_READ: {
      // A notification may be stale: its bytes were read in an earlier
      // handler. Nothing is reported then.
      u_long waiting = 0;
      if (error == 0) {
        if (ioctlsocket(socket_, FIONREAD, &waiting) == SOCKET_ERROR) error = WSAGetLastError();
        else if (waiting == 0) return;
      }
      OnReceive(error);
      break;
    }
    case FD_WRITE: OnSend(error); break;
    case FD_OOB: OnOutOfBandData(error); break;
    case FD_ACCEPT: OnAccept(error); break;
    case FD_CONNECT: OnConnect(error); break;
    case FD_CLOSE: OnClose(error); break;
    default: break;
  }
}

}  // namespace classlib
