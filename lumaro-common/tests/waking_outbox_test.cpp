#include "ipc/waking_outbox.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumaro {
namespace {

using Lines = std::vector<std::string>;

// A manual-reset event that counts the calls made on it and can run a step
// of another thread just before a set or reset takes effect.
class FakeEvent final : public WakeEvent {
 public:
  void set() noexcept override {
    ++sets;
    run(before_set);
    is_set = true;
  }
  void reset() noexcept override {
    ++resets;
    run(before_reset);
    is_set = false;
  }

  bool is_set = false;
  int sets = 0, resets = 0;
  std::function<void()> before_set, before_reset;  // each runs once

 private:
  static void run(std::function<void()>& step) {
    if (!step) return;
    const std::function<void()> once = std::move(step);
    step = nullptr;
    once();
  }
};

// A pusher has raised the flag but is held up before its set; meanwhile the
// I/O thread drains after a read and takes the line. The set then lands:
// it must cost one empty wake-up, not leave the event set for good (a wait
// that always returns for the outbox would never serve reads or stop).
TEST(WakingOutbox, ASetThatLandsAfterItsLineWasDrainedIsResetByTheWakeItCauses) {
  FakeEvent event;
  WakingOutbox box(event);
  event.before_set = [&] { EXPECT_EQ(box.drain(/*woken=*/false), Lines{"a"}); };
  box.push("a", true);
  ASSERT_TRUE(event.is_set);  // the late set, with its line gone

  EXPECT_TRUE(box.drain(/*woken=*/true).empty());
  EXPECT_FALSE(event.is_set);
  // Wake-ups work as before.
  box.push("b", true);
  EXPECT_TRUE(event.is_set);
  EXPECT_EQ(box.drain(true), Lines{"b"});
  EXPECT_FALSE(event.is_set);
}

// A push that comes between the drain's reset and its clearing of the flag
// sets nothing, and its line is taken by that same drain.
TEST(WakingOutbox, APushDuringTheDrainsResetIsTakenByThatDrain) {
  FakeEvent event;
  WakingOutbox box(event);
  box.push("a", true);
  event.before_reset = [&] { box.push("b", true); };
  EXPECT_EQ(box.drain(true), (Lines{"a", "b"}));
  EXPECT_FALSE(event.is_set);
  EXPECT_EQ(event.sets, 1);
}

// Each set and reset is a call into the system: made only when needed.
TEST(WakingOutbox, CallsTheEventOnlyWhenNeeded) {
  struct Step {
    const char* what;
    std::function<void(WakingOutbox&)> run;
    int sets, resets;  // counts after the step
    bool is_set;
  };
  const Step steps[] = {
      {"first push sets", [](WakingOutbox& b) { b.push("1", true); }, 1, 0, true},
      {"more pushes while set", [](WakingOutbox& b) {
         b.push("2", true);
         b.push("3", true);
       }, 1, 0, true},
      {"drain after the wake resets", [](WakingOutbox& b) { EXPECT_EQ(b.drain(true).size(), 3u); }, 1, 1, false},
      {"drain after a read, nothing set", [](WakingOutbox& b) { EXPECT_TRUE(b.drain(false).empty()); }, 1, 1, false},
      {"the I/O thread's own push", [](WakingOutbox& b) { b.push("reply", false); }, 1, 1, false},
      {"its drain after the read", [](WakingOutbox& b) { EXPECT_EQ(b.drain(false), Lines{"reply"}); }, 1, 1, false},
      {"a push from another thread", [](WakingOutbox& b) { b.push("4", true); }, 2, 1, true},
      {"taken by a drain after a read", [](WakingOutbox& b) { EXPECT_EQ(b.drain(false), Lines{"4"}); }, 2, 2, false},
  };
  FakeEvent event;
  WakingOutbox box(event);
  for (const Step& step : steps) {
    step.run(box);
    EXPECT_EQ(event.sets, step.sets) << step.what;
    EXPECT_EQ(event.resets, step.resets) << step.what;
    EXPECT_EQ(event.is_set, step.is_set) << step.what;
  }
}

}  // namespace
}  // namespace lumaro
