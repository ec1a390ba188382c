/*
 * Hands queued socket notifications to a callback in order, and drops those of a given socket,
 * even from inside a delivery.
 */
#include "socket_notifications.h"

#include <algorithm>

namespace classlib {

void SocketNotificationQueue::Forget(uintptr_t socket) {
  waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                [socket](const SocketNotification& n) { return n.socket == socket; }),
                 waiting_.end());
}

void SocketNotificationQueue::DeliverAll(const std::function<void(const SocketNotification&)>& deliver) {
  if (delivering_) return;
  struct Flag {
    bool& flag;
    explicit Flag(bool& f) : flag(f) { flag = true; }
    ~Flag() { flag = false; }
  } under_way(delivering_);
  while (!waiting_.empty()) {
    // Copied and popped before the call, so the handler may change the queue, and a throw loses
    // only this entry.
    SocketNotification next = waiting_.front();
    waiting_.pop_front();
    deliver(next);
  }
}

}  // namespace classlib
