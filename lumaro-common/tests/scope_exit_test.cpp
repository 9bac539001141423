#include "base/scope_exit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace lumaro {
namespace {

TEST(ScopeExit, RunsOnceOnEveryWayOutUnlessReleased) {
  int runs = 0;
  { const ScopeExit guard([&] { ++runs; }); }
  EXPECT_EQ(runs, 1);

  try {
    const ScopeExit guard([&] { ++runs; });
    throw std::runtime_error("leaving early");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(runs, 2);

  {
    ScopeExit guard([&] { ++runs; });
    guard.release();
  }
  EXPECT_EQ(runs, 2);
}

TEST(ScopeExit, MovingHandsTheCleanUpOverSoItStillRunsOnce) {
  int runs = 0;
  {
    ScopeExit first([&] { ++runs; });
    {
      ScopeExit second(std::move(first));
      EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);  // ran when the guard that held it went
  }
  EXPECT_EQ(runs, 1);  // and not again from the moved-from one
}

}  // namespace
}  // namespace lumaro
