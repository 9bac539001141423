#include "ipc/pipe_pump_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/thread_win.h"
#include "base/unique_any_win.h"
#include "ipc/line_splitter.h"

namespace lumaro {
namespace {

// Both ends of a fresh overlapped byte pipe with the host's buffer sizes.
struct PipePair {
  UniqueFile server, client;
};

PipePair connected_pipe() {
  static int made = 0;
  const std::wstring name = L"\\\\.\\pipe\\lumaro-pump-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(++made);
  PipePair pair;
  pair.server.reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr));
  if (!pair.server) return pair;
  pair.client.reset(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr));
  if (!pair.client) return pair;
  const UniqueHandle connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED ov{};
  ov.hEvent = connected.get();
  if (!ConnectNamedPipe(pair.server.get(), &ov)) {
    const DWORD error = GetLastError();
    DWORD ignored = 0;
    if (error == ERROR_IO_PENDING && !GetOverlappedResult(pair.server.get(), &ov, &ignored, TRUE)) pair.client.reset();
    if (error != ERROR_IO_PENDING && error != ERROR_PIPE_CONNECTED) pair.client.reset();
  }
  return pair;
}

// One end: its outbox filled before it pumps, the lines it receives, and an
// event set once it has received `expected` of them.
struct End {
  explicit End(size_t expected) : expected(expected) {}
  Outbox outbox;
  UniqueHandle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  UniqueHandle received_all{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  size_t expected;
  std::vector<std::string> received;  // the pump thread's until it ends
  UniqueHandle thread;

  void start(HANDLE pipe) {
    thread = start_thread([this, pipe] {
      pump_pipe(pipe, outbox, stop.get(), [this](std::string_view line) {
        received.emplace_back(line);
        if (received.size() == expected) SetEvent(received_all.get());
      });
    });
  }
};

// Each end writes lines far longer than the pipe's buffers while the other
// does the same: each write waits for the peer to read, so each end must
// keep reading while its own write waits.
TEST(PipePump, BothEndsWritingLongLinesAtOnceReceiveEverything) {
  const size_t sizes[] = {200000, 500000, 300000, 450000, 250000};  // all within kMaxLineBytes
  std::vector<std::string> lines;
  for (size_t i = 0; i < std::size(sizes); ++i) lines.emplace_back(sizes[i], static_cast<char>('a' + i));

  PipePair pipe = connected_pipe();
  ASSERT_TRUE(pipe.server && pipe.client) << GetLastError();
  End host(lines.size()), panel(lines.size());
  ASSERT_TRUE(host.outbox.valid() && panel.outbox.valid());
  for (const std::string& line : lines) {
    host.outbox.push(line);
    panel.outbox.push(line);
  }
  host.start(pipe.server.get());
  panel.start(pipe.client.get());
  ASSERT_TRUE(host.thread && panel.thread);

  // Bounded, so that a deadlock fails the test instead of hanging it; stop
  // ends a pump's pending write either way.
  HANDLE both[2] = {host.received_all.get(), panel.received_all.get()};
  const DWORD waited = WaitForMultipleObjects(2, both, TRUE, 60000);
  SetEvent(host.stop.get());
  SetEvent(panel.stop.get());
  ASSERT_EQ(WaitForSingleObject(host.thread.get(), 20000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(panel.thread.get(), 20000), WAIT_OBJECT_0);
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the host end received " << host.received.size() << " lines, the panel end "
                                   << panel.received.size();
  for (End* end : {&host, &panel}) {
    ASSERT_EQ(end->received.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(end->received[i] == lines[i]) << "line " << i;
  }
}

}  // namespace
}  // namespace lumaro
