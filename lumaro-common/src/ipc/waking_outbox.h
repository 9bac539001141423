// The logic of an Outbox without the system: its queue of encoded lines and
// the one flag that keeps calls on its wake-up event few.
//
// A manual-reset event wakes the connection's I/O thread when lines are
// queued. Setting or resetting it is a call into the system (a server round
// trip under Wine), so a push sets it only when no set is known to be under
// way, and a drain after a read resets it only when a set is under way. A
// set can still land after the drain that took its line (the pushing thread
// set the flag, then was held up before setting the event); the event then
// wakes the I/O thread with nothing to do, and the drain after that wake
// resets it whatever the flag says, so a late set never stays behind.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "ipc/outbox_queue.h"

namespace lumaro {

// The wake-up event as the outbox uses it: manual reset, set and reset
// from any thread. Failures are not reported: a set that fails leaves lines
// for the next drain after a read.
class WakeEvent {
 public:
  virtual ~WakeEvent() = default;
  virtual void set() noexcept = 0;
  virtual void reset() noexcept = 0;
};

class WakingOutbox {
 public:
  explicit WakingOutbox(WakeEvent& event) noexcept : event_(event) {}
  WakingOutbox(const WakingOutbox&) = delete;
  WakingOutbox& operator=(const WakingOutbox&) = delete;

  // Queues `line`. `wake`: set the event, unless a set is under way already;
  // false for the I/O thread's own pushes, since it drains after every read.
  void push(std::string line, bool wake);
  // Takes every queued line, on the I/O thread only. `woken`: its wait
  // returned because the event was set.
  std::vector<std::string> drain(bool woken);
  // Drops every queued line.
  void clear() { queue_.clear(); }

 private:
  WakeEvent& event_;
  OutboxQueue queue_;
  std::atomic<bool> signalled_{false};  // the event is set, or about to be
};

}  // namespace lumaro
