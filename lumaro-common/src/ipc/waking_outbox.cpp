#include "ipc/waking_outbox.h"

namespace lumaro {

void WakingOutbox::push(std::string line, bool wake) {
  queue_.push(std::move(line));
  if (!wake) return;
  // The line is queued before the flag is looked at: either this push sets
  // the event, or the push that set the flag has yet to set it, or the
  // drain that clears the flag takes this line too.
  if (!signalled_.exchange(true)) event_.set();
}

std::vector<std::string> WakingOutbox::drain(bool woken) {
  // Reset before the flag is cleared: a push between the two sees the flag
  // still set and sets nothing, and its line is taken below. After a wake
  // the event is set whatever the flag says (a set may have landed after
  // the drain that cleared the flag), so it is reset then too.
  if (woken || signalled_.load()) {
    event_.reset();
    signalled_.store(false);
  }
  return queue_.take_all();
}

}  // namespace lumaro
