#include "ipc/outbox_win.h"

namespace lumaro {

Outbox::Outbox() : event_(CreateEventW(nullptr, /*bManualReset=*/TRUE, /*bInitialState=*/FALSE, nullptr)) {}

void Outbox::push(std::string line) {
  queue_.push(std::move(line));
  if (io_thread_.load() == GetCurrentThreadId()) return;
  // The line is queued before the flag is looked at: either this push sets
  // the event, or the push that set the flag has yet to set it, or the
  // drain that clears the flag takes this line too.
  if (!signalled_.exchange(true)) SetEvent(event_.get());
}

std::vector<std::string> Outbox::drain() {
  // Reset before the flag is cleared: a push between the two sees the flag
  // still set and sets nothing, and its line is taken below.
  if (signalled_.load()) {
    ResetEvent(event_.get());
    signalled_.store(false);
  }
  return queue_.take_all();
}

void Outbox::clear() { queue_.clear(); }

}  // namespace lumaro
