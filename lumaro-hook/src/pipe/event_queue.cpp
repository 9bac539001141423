#include "pipe/event_queue.h"

#include <algorithm>
#include <variant>

namespace lumaro::hook {

void WindowEventQueue::push(WindowId window, Event event) {
  if (items_.size() >= kWindowEventCapacity) items_.pop_front();
  items_.emplace_back(window, std::move(event));
}

std::vector<Event> WindowEventQueue::take(WindowId window, size_t limit) {
  std::vector<Event> taken;
  std::deque<std::pair<WindowId, Event>> kept;
  bool left = false;
  for (auto& item : items_) {
    if (item.first == window && taken.size() < limit) {
      taken.push_back(std::move(item.second));
    } else {
      left = left || item.first == window;
      kept.push_back(std::move(item));
    }
  }
  items_.swap(kept);
  if (!left) unmark_notified(window);
  return taken;
}

bool WindowEventQueue::has_events(WindowId window) const {
  return std::any_of(items_.begin(), items_.end(), [window](const auto& item) { return item.first == window; });
}

bool WindowEventQueue::has_done(WindowId window) const {
  return std::any_of(items_.begin(), items_.end(), [window](const auto& item) {
    return item.first == window && std::holds_alternative<DoneEvent>(item.second);
  });
}

void WindowEventQueue::remove(WindowId window) {
  std::erase_if(items_, [window](const auto& item) { return item.first == window; });
  unmark_notified(window);
}

bool WindowEventQueue::mark_notified(WindowId window) {
  if (std::find(notified_.begin(), notified_.end(), window) != notified_.end()) return false;
  notified_.push_back(window);
  return true;
}

void WindowEventQueue::unmark_notified(WindowId window) noexcept { std::erase(notified_, window); }

}  // namespace lumaro::hook
