// The started processes of the Windows tests end with their owner, so a test
// that fails half-way leaves no host, Notepad or stand-in running for the
// next one.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "base/unique_any_win.h"
#include "test_process_win.h"

namespace lumaro {
namespace {

// Wine's ping: a console program that runs for a minute unless ended.
TestProcess long_runner() { return start_process(L"C:\\windows\\system32\\ping.exe", L"-n 60 127.0.0.1"); }

// A handle of our own, to see the process end after its owner let go.
UniqueHandle watch(const TestProcess& p) { return UniqueHandle(OpenProcess(SYNCHRONIZE, FALSE, p.pid)); }

bool ends_within(const UniqueHandle& process, DWORD ms) {
  return WaitForSingleObject(process.get(), ms) == WAIT_OBJECT_0;
}

TEST(TestProcess, EndsItsProcessWhenItsOwnerLetsGoAndNotWhenItIsMovedOn) {
  auto destroyed = std::make_unique<TestProcess>(long_runner());
  ASSERT_TRUE(destroyed->process) << GetLastError();
  const UniqueHandle first = watch(*destroyed);
  ASSERT_TRUE(first);
  ASSERT_FALSE(ends_within(first, 0));
  destroyed.reset();
  EXPECT_TRUE(ends_within(first, 5000)) << "destroyed while running";

  TestProcess replaced = long_runner();
  const UniqueHandle second = watch(replaced);
  ASSERT_TRUE(second);
  replaced = long_runner();
  EXPECT_TRUE(ends_within(second, 5000)) << "another process moved into its owner";

  // Moved to a new owner, it runs on; it ends with that owner.
  const UniqueHandle third = watch(replaced);
  ASSERT_TRUE(third);
  TestProcess next_owner = std::move(replaced);
  replaced = TestProcess();
  EXPECT_FALSE(ends_within(third, 200)) << "the moved-from owner ended it";
  next_owner.kill();
  EXPECT_TRUE(ends_within(third, 5000));
}

}  // namespace
}  // namespace lumaro
