// Outbox: one connection end's outgoing queue of encoded lines plus a
// manual-reset event that wakes the connection's I/O thread.
//
// push() may be called from any thread; drain() only from the connection's
// I/O thread, which waits on event() together with its read and stop events.
// The queue and the rules that keep calls on the event few are WakingOutbox's;
// this adds the event itself and tells the I/O thread's own pushes (a reply
// queued while it hands out a received line) from other threads': those set
// nothing, because that thread drains after every read.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "base/unique_any_win.h"
#include "ipc/line_sink.h"
#include "ipc/waking_outbox.h"

namespace lumaro {

class Outbox final : public LineSink {
 public:
  Outbox();  // on failure to create the event, valid() is false
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  bool valid() const noexcept { return event_.handle.valid(); }

  void push(std::string line) override;
  // `woken`: the I/O thread's wait returned because event() was set (the
  // event is then reset whatever else happened); false after a read.
  std::vector<std::string> drain(bool woken);
  // Drops every queued line (a client starting a fresh connection).
  void clear();
  HANDLE event() const noexcept { return event_.handle.get(); }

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
  struct Event final : WakeEvent {
    void set() noexcept override { SetEvent(handle.get()); }
    void reset() noexcept override { ResetEvent(handle.get()); }
    UniqueHandle handle;
  };

  Event event_;
  WakingOutbox lines_{event_};
  std::atomic<DWORD> io_thread_{0};  // 0: no thread drains after reads
};

}  // namespace lumaro
