// The class library's asynchronous sockets over loopback: notifications in
// order and one at a time, and nothing of a closed socket reaching the
// socket that comes after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "async_socket.h"
#include "window.h"

namespace {

const DWORD kEventWait = 5000;

class RecordingSocket : public classlib::AsyncSocket {
 public:
  std::vector<std::string> events;
  bool pump_in_receive = false;  // the first OnReceive runs a message loop

  bool Saw(const std::string& event) const {
    for (const std::string& e : events)
      if (e == event) return true;
    return false;
  }

 protected:
  void OnReceive(int error) override {
    events.push_back("receive begin " + std::to_string(error));
    char bytes[16];
    Receive(bytes, sizeof bytes);  // the close of the connection is told once nothing waits
    if (pump_in_receive) {
      pump_in_receive = false;
      classlib::PumpMessagesUntil([] { return false; }, 500);
    }
    events.push_back("receive end");
  }
  void OnSend(int error) override { events.push_back("send " + std::to_string(error)); }
  void OnAccept(int error) override { events.push_back("accept " + std::to_string(error)); }
  void OnConnect(int error) override { events.push_back("connect " + std::to_string(error)); }
  void OnClose(int error) override { events.push_back("close " + std::to_string(error)); }
};

bool WaitFor(const std::function<bool()>& done) { return classlib::PumpMessagesUntil(done, kEventWait); }

// A connected pair: `client` made with the given events, `peer` accepted.
class Connection : public ::testing::Test {
 protected:
  void Connect(long client_events) {
    ASSERT_TRUE(listener.Create(0, SOCK_STREAM, FD_ACCEPT, "127.0.0.1"));
    ASSERT_TRUE(listener.Listen());
    std::string address;
    unsigned port = 0;
    ASSERT_TRUE(listener.GetSockName(&address, &port));
    ASSERT_TRUE(client.Create(0, SOCK_STREAM, client_events));
    EXPECT_FALSE(client.Connect("127.0.0.1", port));
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(WaitFor([&] { return listener.Saw("accept 0"); }));
    ASSERT_TRUE(listener.Accept(peer));
    ASSERT_TRUE(WaitFor([&] { return client.Saw("connect 0"); }));
  }

  RecordingSocket listener, client, peer;
};

TEST_F(Connection, AHandlerRunningAMessageLoopEndsBeforeTheNextNotification) {
  Connect(FD_CONNECT | FD_READ | FD_CLOSE);
  client.pump_in_receive = true;
  ASSERT_EQ(peer.Send("x", 1), 1);
  peer.Close();  // FD_CLOSE arrives while the FD_READ handler runs its loop
  ASSERT_TRUE(WaitFor([&] { return client.Saw("close 0"); })) << client.events.back();
  std::vector<std::string> expected = {"connect 0", "receive begin 0", "receive end", "close 0"};
  EXPECT_EQ(client.events, expected);
}

TEST_F(Connection, AClosedSocketsQueuedNotificationsReachNoLaterSocket) {
  Connect(FD_CONNECT | FD_READ | FD_CLOSE);
  peer.Close();
  Sleep(300);  // FD_CLOSE for the client is posted, not yet handled
  SOCKET old_handle = client.handle();
  client.events.clear();
  client.Close();
  RecordingSocket later;  // likely to get the same handle value
  ASSERT_TRUE(later.Create(0, SOCK_STREAM, FD_READ | FD_CLOSE | FD_CONNECT));
  classlib::PumpMessagesUntil([] { return false; }, 300);
  EXPECT_TRUE(later.events.empty()) << later.events.front();
  EXPECT_TRUE(client.events.empty());
  if (later.handle() != old_handle) std::printf("note: the later socket got another handle value\n");
}

TEST(AsyncSocket, RefusesAnOpenSocketAndBadAddresses) {
  RecordingSocket socket;
  EXPECT_FALSE(socket.Create(0, SOCK_DGRAM, 0, "not.an.address"));
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  EXPECT_EQ(socket.handle(), INVALID_SOCKET);
  ASSERT_TRUE(socket.Create(0, SOCK_DGRAM, 0, "127.1"));
  std::string address;
  unsigned port = 0;
  ASSERT_TRUE(socket.GetSockName(&address, &port));
  EXPECT_EQ(address, "127.0.0.1");
  SOCKET handle = socket.handle();
  EXPECT_FALSE(socket.Create());
  EXPECT_EQ(WSAGetLastError(), WSAEISCONN);
  EXPECT_EQ(socket.handle(), handle);
  RecordingSocket other;
  EXPECT_FALSE(socket.Accept(other));  // not listening
  EXPECT_EQ(other.handle(), INVALID_SOCKET);
}

}  // namespace
