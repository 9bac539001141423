// One automation worker thread per Hangul process, and the way host threads
// reach it. The worker ("lumaro-hwp") owns its single-threaded apartment, the
// connection to its process's automation object and the object table; it is
// the only thread that touches COM objects. Host threads send one command at
// a time with `call`, which waits at most the command's time limit and then
// cancels the COM call in flight.
//
// Owner: the registry and every thread inside a `call` share an HwpClient;
// the worker ends once the last reference is gone (after finishing the
// command it is running). Thread-safe throughout; no lock is held while a
// command runs or is waited for.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "base/mutex.h"
#include "base/unique_any_win.h"
#include "hwp/hwp_command.h"
#include "hwp/hwp_error.h"

namespace lumaro {

struct WorkerChannel;

class HwpClient {
 public:
  explicit HwpClient(std::shared_ptr<WorkerChannel> channel) : channel_(std::move(channel)) {}
  HwpClient(const HwpClient&) = delete;
  HwpClient& operator=(const HwpClient&) = delete;
  ~HwpClient();  // closes the channel: the worker ends after its command

  // Sends one command and waits for its reply at most `limit_ms`; Busy at
  // once when an earlier command has not ended yet.
  HwpResult<HwpReply> call(const HwpCommand& command, uint32_t limit_ms);

 private:
  std::shared_ptr<WorkerChannel> channel_;
};

// Starts a thread on `body`; an empty handle when it could not start. Tests
// give one that fails.
using WorkerThreadStarter = std::function<UniqueHandle(std::function<void()> body)>;

// How many Hangul processes the registry keeps clients for at once.
inline constexpr size_t kMaxHangulProcesses = 64;

// The clients of the Hangul processes whose panel connections are live. A
// connection holds its process from its hello to its end; a step that runs
// for a process nobody holds any more (its connection ended first) gets no
// client, so no worker is left behind for a process nobody will release.
class HwpClientRegistry {
 public:
  explicit HwpClientRegistry(WorkerThreadStarter starter = {});
  HwpClientRegistry(const HwpClientRegistry&) = delete;
  HwpClientRegistry& operator=(const HwpClientRegistry&) = delete;

  // A panel connection announced process `pid` (0: unknown). False when
  // kMaxHangulProcesses other processes are held already.
  bool hold(uint32_t pid);
  // One hold of `pid` ends; with the last one the registry drops its
  // reference to the client (the worker ends after the command it runs).
  void release(uint32_t pid);

  // The client of held process `pid`, with its worker started on first use;
  // NotFound when nobody holds the process, Com "스레드 시작 실패" when the
  // thread cannot start.
  HwpResult<std::shared_ptr<HwpClient>> client_for_pid(uint32_t pid);

 private:
  struct Entry {
    size_t holds = 0;
    std::shared_ptr<HwpClient> client;  // empty until a step asks for it
  };
  WorkerThreadStarter starter_;
  Guarded<std::map<uint32_t, Entry>> clients_;
};

// The host's registry.
HwpClientRegistry& hwp_clients();

}  // namespace lumaro
