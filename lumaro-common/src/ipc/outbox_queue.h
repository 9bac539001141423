// The queue behind an Outbox: encoded lines, first in first out, at most
// kOutboxCapacity of them; a push into a full queue drops the oldest line.
// Any thread may push; the connection's I/O thread drains. The lock is held
// only to move strings in and out.
//
// It also decides when a push must wake the I/O thread. The thread counts as
// awake from the moment it takes lines until it arms the queue before its
// next wait (arm() fails while lines are queued, so it looks first); only a
// push while it waits asks for a wake-up, and only the first such push. A
// burst of events, or the reply that a request's dispatch on the I/O thread
// itself queues, then costs no signal at all. Before the first take the
// thread counts as waiting.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "base/mutex.h"

namespace lumaro {

inline constexpr size_t kOutboxCapacity = 4096;

class OutboxQueue {
 public:
  // Returns true when a line had to be dropped to make room.
  bool push(std::string line);
  // The same; `wake` tells whether the I/O thread must be woken.
  bool push(std::string line, bool& wake);
  // Takes every queued line in order and leaves the queue empty. The taker
  // counts as awake until arm().
  std::vector<std::string> take_all();
  // Before the I/O thread waits: false when lines are queued (take them
  // first); true when none are, and from then the next push asks for a
  // wake-up.
  bool arm();
  void clear();
  size_t size();

 private:
  struct State {
    std::deque<std::string> lines;
    bool waiting = true;  // the I/O thread waits (or has not taken yet)
    bool woken = false;   // a push since the last take asked for a wake-up
  };
  Guarded<State> state_;
};

// Writes each line followed by LF in a single call; stops at the first failed
// write. `write_line` gets the bytes of one line and returns success.
template <typename WriteLine>
bool write_batch(const std::vector<std::string>& lines, WriteLine&& write_line) {
  std::string buffer;
  for (const auto& line : lines) {
    buffer.assign(line);
    buffer.push_back('\n');
    if (!write_line(buffer)) return false;
  }
  return true;
}

}  // namespace lumaro
