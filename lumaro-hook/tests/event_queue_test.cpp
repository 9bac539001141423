#include "pipe/event_queue.h"

#include <gtest/gtest.h>

#include <variant>

namespace lumaro::hook {
namespace {

std::string text_of(const Event& e) { return std::get<TextEvent>(e).text; }

TEST(WindowEventQueue, TakesOnlyTheWindowsEventsInOrder) {
  WindowEventQueue q;
  q.push(1, TextEvent{1, "a", false});
  q.push(2, TextEvent{2, "x", false});
  q.push(1, TextEvent{1, "b", false});
  const auto one = q.take(1);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(text_of(one[0]), "a");
  EXPECT_EQ(text_of(one[1]), "b");
  EXPECT_EQ(q.size(), 1u);
  EXPECT_TRUE(q.take(1).empty());
  q.remove(2);
  EXPECT_EQ(q.size(), 0u);
}

TEST(WindowEventQueue, ADoneIsSeenOnlyAmongItsWindowsWaitingEvents) {
  WindowEventQueue q;
  q.push(1, TextEvent{1, "a", false});
  q.push(2, DoneEvent{2, ""});
  EXPECT_FALSE(q.has_done(1));
  EXPECT_TRUE(q.has_done(2));
  q.push(1, DoneEvent{1, ""});
  EXPECT_TRUE(q.has_done(1));
  EXPECT_EQ(q.take(1, 1).size(), 1u);
  EXPECT_TRUE(q.has_done(1)) << "still behind the text taken";
  (void)q.take(1);
  EXPECT_FALSE(q.has_done(1));
}

TEST(WindowEventQueue, FiveThousandEventsKeepTheLast4096) {
  WindowEventQueue q;
  for (int i = 0; i < 5000; ++i) q.push(7, TextEvent{7, std::to_string(i), false});
  const auto all = q.take(7);
  ASSERT_EQ(all.size(), kWindowEventCapacity);
  EXPECT_EQ(text_of(all.front()), "904");
  EXPECT_EQ(text_of(all.back()), "4999");
}

// One notification per window until the window takes its events (or is
// removed, or the post failed); other windows are independent.
TEST(WindowEventQueue, OneNotificationPendingPerWindowUntilTaken) {
  WindowEventQueue q;
  EXPECT_TRUE(q.mark_notified(1));
  EXPECT_FALSE(q.mark_notified(1));
  EXPECT_TRUE(q.mark_notified(2));
  (void)q.take(1);
  EXPECT_TRUE(q.mark_notified(1));
  q.remove(1);
  EXPECT_TRUE(q.mark_notified(1));
  q.unmark_notified(2);
  EXPECT_TRUE(q.mark_notified(2));
  EXPECT_FALSE(q.mark_notified(2));
}

// A panel catching up on a backlog takes a bounded share per turn: the rest
// stays queued in order, and the window stays marked as notified until it
// has taken everything, so the pipe thread posts nothing while it catches up.
TEST(WindowEventQueue, ALimitedTakeLeavesTheRestInOrderAndKeepsTheNotification) {
  WindowEventQueue q;
  q.push(1, TextEvent{1, "a", false});
  q.push(2, TextEvent{2, "x", false});
  q.push(1, TextEvent{1, "b", false});
  q.push(1, TextEvent{1, "c", false});
  ASSERT_TRUE(q.mark_notified(1));

  const auto first = q.take(1, 2);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(text_of(first[0]), "a");
  EXPECT_EQ(text_of(first[1]), "b");
  EXPECT_TRUE(q.has_events(1));
  EXPECT_FALSE(q.mark_notified(1)) << "still catching up: no new notification";

  const auto rest = q.take(1, 2);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(text_of(rest[0]), "c");
  EXPECT_FALSE(q.has_events(1));
  EXPECT_TRUE(q.mark_notified(1)) << "all taken: the next event notifies again";

  EXPECT_TRUE(q.has_events(2));
  const auto other = q.take(2, 0);
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(text_of(q.take(2).at(0)), "x");
}

}  // namespace
}  // namespace lumaro::hook
