#include "ipc/outbox_win.h"

#include <gtest/gtest.h>

#include "base/thread_win.h"
#include "ipc/pipe_name.h"

namespace lumaro {
namespace {

bool signalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

TEST(Outbox, EventIsManualResetAndDrainResetsItFirst) {
  Outbox box;
  ASSERT_TRUE(box.valid());
  EXPECT_FALSE(signalled(box.event()));
  box.push("a");
  box.push("b");
  EXPECT_TRUE(signalled(box.event()));
  EXPECT_TRUE(signalled(box.event()));  // manual reset: waiting does not consume it
  EXPECT_EQ(box.drain(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(signalled(box.event()));
  EXPECT_TRUE(box.drain().empty());
}

TEST(Outbox, PushFromAnotherThreadWakesTheWaiter) {
  Outbox box;
  UniqueHandle thread = start_thread([&box] { box.push("from worker"); });
  ASSERT_TRUE(thread);
  ASSERT_EQ(WaitForSingleObject(box.event(), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(box.drain(), std::vector<std::string>{"from worker"});
  WaitForSingleObject(thread.get(), 5000);
}

// The I/O thread's loop (take, arm, wait) against a pusher on another
// thread: every line arrives, and no wait needs its time-out to see one.
TEST(Outbox, AwakeTakerLosesNoWakeUp) {
  Outbox box;
  ASSERT_TRUE(box.valid());
  // Rounds below the queue's capacity, so nothing is dropped for room.
  constexpr int kRound = 4000;
  constexpr int kLines = 5 * kRound;
  UniqueHandle caught_up(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  ASSERT_TRUE(caught_up);
  UniqueHandle thread = start_thread([&box, &caught_up] {
    for (int i = 0; i < kLines; ++i) {
      if (i > 0 && i % kRound == 0 && WaitForSingleObject(caught_up.get(), 5000) != WAIT_OBJECT_0) return;
      box.push(std::to_string(i));
      if (i % 64 == 0) Sleep(0);
    }
  });
  ASSERT_TRUE(thread);
  int next = 0;
  int timeouts = 0;
  while (next < kLines && timeouts == 0) {
    std::vector<std::string> lines = box.take();
    if (lines.empty()) {
      if (!box.arm()) continue;
      if (WaitForSingleObject(box.event(), 5000) != WAIT_OBJECT_0) {
        ++timeouts;
        break;
      }
      lines = box.drain();
    }
    for (const std::string& line : lines) {
      ASSERT_EQ(line, std::to_string(next));
      if (++next % kRound == 0) SetEvent(caught_up.get());
    }
  }
  EXPECT_EQ(timeouts, 0);
  EXPECT_EQ(next, kLines);
  WaitForSingleObject(thread.get(), 5000);
}

TEST(PipeName, UsesTheSessionOfThisProcess) {
  DWORD session = 0;
  ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
  EXPECT_EQ(pipe_name(), L"\\\\.\\pipe\\lumaro-" + std::to_wstring(session));
  EXPECT_EQ(pipe_name_for_session(1), L"\\\\.\\pipe\\lumaro-1");
}

}  // namespace
}  // namespace lumaro
