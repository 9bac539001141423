#include "ipc/outbox_queue.h"

#include <algorithm>
#include <iterator>

namespace lumaro {

bool OutboxQueue::push(std::string line) {
  auto lines = lines_.lock();
  bool dropped = false;
  if (lines->size() >= kOutboxCapacity) {
    lines->pop_front();
    dropped = true;
  }
  lines->push_back(std::move(line));
  return dropped;
}

std::vector<std::string> OutboxQueue::take_all() {
  // Called after every read, mostly to find nothing: an empty queue costs
  // no allocation, and lines are moved out rather than a fresh deque made.
  std::vector<std::string> taken;
  auto lines = lines_.lock();
  if (lines->empty()) return taken;
  taken.reserve(lines->size());
  std::move(lines->begin(), lines->end(), std::back_inserter(taken));
  lines->clear();
  return taken;
}

void OutboxQueue::clear() {
  std::deque<std::string> old;
  auto lines = lines_.lock();
  old.swap(*lines);
}

size_t OutboxQueue::size() { return lines_.lock()->size(); }

}  // namespace lumaro
