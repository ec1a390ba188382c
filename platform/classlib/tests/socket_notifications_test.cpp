// Notification bookkeeping: arrival order, no delivery inside a delivery
// (a handler that runs a message loop sees nothing until it ends), and
// nothing of a closed socket once its handle may be reused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "socket_notifications.h"

namespace {

using classlib::SocketNotification;
using classlib::SocketNotificationQueue;

std::string Describe(const SocketNotification& n) {
  return std::to_string(n.socket) + ":" + std::to_string(n.events) + ":" + std::to_string(n.error);
}

TEST(SocketNotifications, DeliveredInArrivalOrder) {
  SocketNotificationQueue queue;
  queue.Add({7, 16, 0});
  queue.Add({7, 1, 0});
  queue.Add({9, 32, 10054});
  std::vector<std::string> seen;
  queue.DeliverAll([&](const SocketNotification& n) { seen.push_back(Describe(n)); });
  EXPECT_EQ(seen, (std::vector<std::string>{"7:16:0", "7:1:0", "9:32:10054"}));
  EXPECT_TRUE(queue.empty());
  EXPECT_FALSE(queue.delivering());
}

TEST(SocketNotifications, ArrivalsDuringAHandlerWaitForItsEnd) {
  SocketNotificationQueue queue;
  std::vector<std::string> seen;
  std::function<void(const SocketNotification&)> deliver = [&](const SocketNotification& n) {
    seen.push_back("begin " + Describe(n));
    if (n.events == 1) {
      // The handler runs a message loop: a new notification arrives and the
      // loop tries to deliver it.
      queue.Add({7, 2, 0});
      queue.DeliverAll(deliver);
      EXPECT_TRUE(queue.delivering());
    }
    seen.push_back("end " + Describe(n));
  };
  queue.Add({7, 1, 0});
  queue.DeliverAll(deliver);
  EXPECT_EQ(seen, (std::vector<std::string>{"begin 7:1:0", "end 7:1:0", "begin 7:2:0", "end 7:2:0"}));
}

TEST(SocketNotifications, AClosedSocketsNotificationsAreDropped) {
  SocketNotificationQueue queue;
  std::vector<std::string> seen;
  std::function<void(const SocketNotification&)> deliver = [&](const SocketNotification& n) {
    seen.push_back(Describe(n));
    if (n.socket == 5) queue.Forget(6);  // the handler closes socket 6
  };
  queue.Add({5, 1, 0});
  queue.Add({6, 1, 0});
  queue.Add({7, 1, 0});
  queue.Add({6, 32, 0});
  queue.DeliverAll(deliver);
  EXPECT_EQ(seen, (std::vector<std::string>{"5:1:0", "7:1:0"}));
}

TEST(SocketNotifications, AThrowingHandlerLeavesTheQueueUsable) {
  SocketNotificationQueue queue;
  queue.Add({1, 1, 0});
  queue.Add({2, 1, 0});
  EXPECT_THROW(queue.DeliverAll([](const SocketNotification&) { throw 1; }), int);
  EXPECT_FALSE(queue.delivering());
  int delivered = 0;
  queue.DeliverAll([&](const SocketNotification&) { ++delivered; });
  EXPECT_EQ(delivered, 1);
}

}  // namespace
