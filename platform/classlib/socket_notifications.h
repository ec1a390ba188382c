// The bookkeeping behind socket notifications: they are delivered in the
// order they arrived and one at a time, so a handler runs to its end before
// the next notification is handled, even when the handler itself runs a
// message loop. Portable, so the rules are tested natively.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

namespace classlib {

struct SocketNotification {
  uintptr_t socket;  // the system's socket handle
  long events;       // the network event bits
  int error;         // 0 when the event is normal
};

class SocketNotificationQueue {
 public:
  void Add(const SocketNotification& notification) { waiting_.push_back(notification); }

  // Drops what still waits for a socket that was closed: its handle value
  // may soon belong to a new socket, which must not see them.
  void Forget(uintptr_t socket);

  // Delivers every waiting notification in order, including those added
  // while it runs. Inside a delivery it does nothing: the delivery under
  // way picks the new ones up when its handler has ended.
  void DeliverAll(const std::function<void(const SocketNotification&)>& deliver);

  bool delivering() const { return delivering_; }
  bool empty() const { return waiting_.empty(); }

 private:
  std::deque<SocketNotification> waiting_;
  bool delivering_ = false;
};

}  // namespace classlib
