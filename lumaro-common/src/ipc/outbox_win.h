// Outbox: one connection end's outgoing queue of encoded lines plus a
// manual-reset event that wakes the connection's I/O thread.
//
// push() may be called from any thread; drain() only from the connection's
// I/O thread, which waits on event() together with its read and stop events.
// Setting and resetting the event are calls into the system (each a server
// round trip under Wine), so they are made only when needed: a push sets the
// event only when it is not set already, and a push made by the I/O thread
// itself (a reply queued while it hands out a received line) sets nothing,
// because that thread drains after every read. drain() resets the event
// before taking the lines, so a push that lands in between is never lost.
#pragma once

#include <atomic>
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
  std::vector<std::string> drain();
  // Drops every queued line (a client starting a fresh connection).
  void clear();
  HANDLE event() const noexcept { return event_.get(); }

  // Marks the calling thread as the one that drains this outbox after every
  // read, for as long as the object lives.
  class IoThread {
   public:
    explicit IoThread(Outbox& outbox) noexcept : outbox_(outbox) { outbox_.io_thread_.store(GetCurrentThreadId()); }
    ~IoThread() { outbox_.io_thread_.store(0); }
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

   private:
    Outbox& outbox_;
  };

 private:
  OutboxQueue queue_;
  UniqueHandle event_;
  std::atomic<bool> signalled_{false};  // the event is set, or about to be
  std::atomic<DWORD> io_thread_{0};     // 0: no thread drains after reads
};

}  // namespace lumaro
