#include "ipc/outbox_queue.h"

#include <iterator>

namespace lumaro {

bool OutboxQueue::push(std::string line) {
  bool wake = false;
  return push(std::move(line), wake);
}

bool OutboxQueue::push(std::string line, bool& wake) {
  auto state = state_.lock();
  bool dropped = false;
  if (state->lines.size() >= kOutboxCapacity) {
    state->lines.pop_front();
    dropped = true;
  }
  state->lines.push_back(std::move(line));
  wake = state->waiting && !state->woken;
  if (wake) state->woken = true;
  return dropped;
}

std::vector<std::string> OutboxQueue::take_all() {
  std::deque<std::string> taken;
  {
    auto state = state_.lock();
    taken.swap(state->lines);
    state->waiting = false;
    state->woken = false;
  }
  return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

bool OutboxQueue::arm() {
  auto state = state_.lock();
  if (!state->lines.empty()) return false;
  state->waiting = true;
  return true;
}

void OutboxQueue::clear() {
  std::deque<std::string> old;
  auto state = state_.lock();
  old.swap(state->lines);
}

size_t OutboxQueue::size() { return state_.lock()->lines.size(); }

}  // namespace lumaro
