#include "ipc/outbox_queue.h"

#include <gtest/gtest.h>

#ifndef _WIN32  // the mingw win32 thread model has no std::thread
#include <thread>
#endif

namespace lumaro {
namespace {

TEST(OutboxQueue, FullQueueDropsTheOldestLine) {
  OutboxQueue q;
  for (size_t i = 1; i <= kOutboxCapacity; ++i) EXPECT_FALSE(q.push(std::to_string(i)));
  EXPECT_TRUE(q.push(std::to_string(kOutboxCapacity + 1)));
  auto lines = q.take_all();
  ASSERT_EQ(lines.size(), kOutboxCapacity);
  EXPECT_EQ(lines.front(), "2");
  EXPECT_EQ(lines.back(), "4097");
  EXPECT_EQ(q.size(), 0u);
}

#ifndef _WIN32
TEST(OutboxQueue, ConcurrentProducersLoseNothingBelowCapacity) {
  OutboxQueue q;
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t) {
    producers.emplace_back([&q, t] {
      for (int i = 0; i < 1000; ++i) q.push(std::to_string(t) + ":" + std::to_string(i));
    });
  }
  size_t taken = 0;
  while (taken < 4000) taken += q.take_all().size();
  for (auto& p : producers) p.join();
  EXPECT_EQ(taken, 4000u);
}
#endif

// Only a push that finds the I/O thread waiting asks for a wake-up, and only
// the first: a thread that is awake looks at the queue itself before it arms.
TEST(OutboxQueue, OnlyThePushThatFindsTheThreadWaitingWakesIt) {
  OutboxQueue q;
  bool wake = false;
  q.push("a", wake);
  EXPECT_TRUE(wake);  // nobody has taken yet: counts as waiting
  q.push("b", wake);
  EXPECT_FALSE(wake);  // the first push has asked already
  EXPECT_EQ(q.take_all().size(), 2u);
  q.push("c", wake);
  EXPECT_FALSE(wake);     // awake after taking
  EXPECT_FALSE(q.arm());  // "c" waits: take it instead of waiting
  EXPECT_EQ(q.take_all(), std::vector<std::string>{"c"});
  EXPECT_TRUE(q.arm());
  q.push("d", wake);
  EXPECT_TRUE(wake);
  q.push("e", wake);
  EXPECT_FALSE(wake);
  q.clear();  // dropping lines does not make the thread awake
  q.push("f", wake);
  EXPECT_FALSE(wake);
  EXPECT_EQ(q.take_all(), std::vector<std::string>{"f"});
}

TEST(WriteBatch, AppendsLfAndStopsAtTheFirstFailedWrite) {
  std::vector<std::string> written;
  auto ok = write_batch({"a", "b", "c"}, [&](const std::string& bytes) {
    written.push_back(bytes);
    return written.size() < 2;
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(written, (std::vector<std::string>{"a\n", "b\n"}));
}

}  // namespace
}  // namespace lumaro
