// Outbox: one connection end's outgoing queue of encoded lines plus a
// manual-reset event that wakes the connection's I/O thread when a line is
// queued while it waits.
//
// push() may be called from any thread; drain(), take() and arm() only from
// the connection's I/O thread, which waits on event() together with its read
// and stop events. Between taking lines and arming again the thread counts
// as awake and pushes leave the event alone (see OutboxQueue), so it must
// call arm() before every wait and take the lines instead when arm() fails.
// drain() resets the event before taking the lines, so a push that lands
// between the wake-up and the drain is never lost.
#pragma once

#include <string>
#include <vector>

#include "base/unique_any_win.h"
#include "ipc/line_sink.h"
#include "ipc/outbox_queue.h"

namespace lumaro {

class Outbox final : public LineSink {
 public:
  Outbox();  // on failure to create the event, valid() is false
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  bool valid() const noexcept { return event_.valid(); }

  void push(std::string line) override;
  // After a wake-up by event(): resets it and takes every queued line.
  std::vector<std::string> drain();
  // While awake for another reason: takes every queued line, event untouched.
  std::vector<std::string> take() { return queue_.take_all(); }
  // Before waiting on event(): false when lines are queued (take them).
  bool arm() { return queue_.arm(); }
  // Drops every queued line (a client starting a fresh connection).
  void clear();
  HANDLE event() const noexcept { return event_.get(); }

 private:
  OutboxQueue queue_;
  UniqueHandle event_;
};

}  // namespace lumaro
