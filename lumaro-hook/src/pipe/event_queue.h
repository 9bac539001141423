// Host events waiting for their panel: one first-in first-out queue shared
// by all windows of the process, bounded so that a panel whose thread is
// blocked cannot grow it without limit (the oldest event goes first).
//
// It also remembers which windows have been sent a notification they have
// not yet answered by taking their events, so that a window whose thread is
// blocked gets one posted message however many events arrive (the posted
// messages of a thread are limited, and the application needs its share).
#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include "ipc/messages.h"

namespace lumaro::hook {

inline constexpr size_t kWindowEventCapacity = 4096;

class WindowEventQueue {
 public:
  void push(WindowId window, Event event);
  // Moves out the window's oldest events, at most `limit`, in arrival order;
  // the others keep theirs. The window's notification is forgotten once it
  // has none left; while some remain it stays marked, because the taker is
  // still catching up and comes back for them without being told.
  std::vector<Event> take(WindowId window, size_t limit = kWindowEventCapacity);
  // Whether the window has events waiting.
  bool has_events(WindowId window) const;
  // Whether a "done" is among the window's waiting events: the host has
  // finished the window's question while the panel still catches up.
  bool has_done(WindowId window) const;
  // Removes the window's events and forgets its notification.
  void remove(WindowId window);
  // Records that the window is about to be notified; false when a
  // notification is already pending (no new one is needed).
  bool mark_notified(WindowId window);
  // Forgets the pending notification (the post failed; the next event posts
  // again). take() forgets it as well.
  void unmark_notified(WindowId window) noexcept;
  size_t size() const noexcept { return items_.size(); }

 private:
  std::deque<std::pair<WindowId, Event>> items_;
  std::vector<WindowId> notified_;
};

}  // namespace lumaro::hook
