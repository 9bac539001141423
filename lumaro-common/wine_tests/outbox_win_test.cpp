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
  EXPECT_EQ(box.drain(true), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(signalled(box.event()));
  EXPECT_TRUE(box.drain(false).empty());
}

TEST(Outbox, PushFromAnotherThreadWakesTheWaiter) {
  Outbox box;
  UniqueHandle thread = start_thread([&box] { box.push("from worker"); });
  ASSERT_TRUE(thread);
  ASSERT_EQ(WaitForSingleObject(box.event(), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(box.drain(true), std::vector<std::string>{"from worker"});
  WaitForSingleObject(thread.get(), 5000);
}

TEST(Outbox, PushesOfItsIoThreadWakeNothingAndAreDrained) {
  Outbox box;
  {
    const Outbox::IoThread io(box);
    box.push("reply");
    EXPECT_FALSE(signalled(box.event()));
    EXPECT_EQ(box.drain(false), std::vector<std::string>{"reply"});
  }
  box.push("after the pump");  // the same thread, no longer draining after reads
  EXPECT_TRUE(signalled(box.event()));
}

// Four threads push while this one waits on the event and drains, the way a
// connection's pump does: a wake-up lost between a drain and a push would
// leave lines in the queue with the event reset, and the wait would time out.
// Each round stays below the queue's capacity, so no line is dropped.
TEST(Outbox, NoLineIsLeftWithoutAWakeUpWhileThreadsPushAndOneDrains) {
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 1000;
  static_assert(kThreads * kLinesEach <= kOutboxCapacity);
  Outbox box;
  const Outbox::IoThread io(box);
  for (int round = 0; round < 40; ++round) {
    std::vector<UniqueHandle> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.push_back(start_thread([&box] {
        for (int i = 0; i < kLinesEach; ++i) {
          box.push("x");
          if (i % 16 == 0) Sleep(0);
        }
      }));
      ASSERT_TRUE(threads.back());
    }
    int got = 0;
    while (got < kThreads * kLinesEach) {
      ASSERT_EQ(WaitForSingleObject(box.event(), 5000), WAIT_OBJECT_0) << "round " << round << ": " << got;
      got += static_cast<int>(box.drain(true).size());
    }
    for (auto& thread : threads) WaitForSingleObject(thread.get(), 5000);
    EXPECT_EQ(got, kThreads * kLinesEach);
    EXPECT_TRUE(box.drain(false).empty());
  }
}

TEST(PipeName, UsesTheSessionOfThisProcess) {
  DWORD session = 0;
  ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
  EXPECT_EQ(pipe_name(), L"\\\\.\\pipe\\lumaro-" + std::to_wstring(session));
  EXPECT_EQ(pipe_name_for_session(1), L"\\\\.\\pipe\\lumaro-1");
}

}  // namespace
}  // namespace lumaro
