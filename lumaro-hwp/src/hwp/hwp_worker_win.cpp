#include "hwp/hwp_worker_win.h"

#include <objbase.h>

#include <optional>

#include "base/deadline.h"
#include "base/hex.h"
#include "base/module_win.h"
#include "base/thread_win.h"
#include "base/unique_any_win.h"
#include "hwp/com_session_win.h"
#include "hwp/doc_ops.h"
#include "hwp/rot_connect_win.h"
#include "log/log.h"

namespace lumaro {

// One call's reply: filled once by the worker, or closed without one.
struct ReplySlot {
  UniqueHandle ready{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  Guarded<std::optional<HwpResult<HwpReply>>> reply;

  void put(HwpResult<HwpReply> r) {
    *reply.lock() = std::move(r);
    SetEvent(ready.get());
  }
  void close() { SetEvent(ready.get()); }
};

struct WorkItem {
  HwpCommand command;
  uint32_t limit_ms = 0;
  std::shared_ptr<ReplySlot> reply;
};

// The command channel (capacity 1) and the state both sides share.
struct WorkerChannel {
  UniqueHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  struct Slot {
    std::optional<WorkItem> item;
    bool closed = false;    // every client reference is gone
    bool finished = false;  // the worker has left its loop
  };
  Guarded<Slot> slot;
  std::atomic<DWORD> thread_id{0};
  std::atomic<bool> busy{false};
};

namespace {

using CancelFn = HRESULT(WINAPI*)(DWORD, ULONG);
using EnableFn = HRESULT(WINAPI*)(void*);

// Call cancellation is missing on some systems and does not work under Wine;
// there it counts as absent and a timed-out call simply runs on.
bool under_wine() noexcept { return optional_export<void*>(L"ntdll.dll", "wine_get_version") != nullptr; }

template <typename Fn>
Fn cancellation_export(const char* name) noexcept {
  return under_wine() ? nullptr : optional_export<Fn>(L"ole32.dll", name);
}

constinit LazyExport<CancelFn> g_cancel_call(+[]() noexcept { return cancellation_export<CancelFn>("CoCancelCall"); });
constinit LazyExport<EnableFn> g_enable_cancel(
    +[]() noexcept { return cancellation_export<EnableFn>("CoEnableCallCancellation"); });
constinit LazyExport<EnableFn> g_disable_cancel(
    +[]() noexcept { return cancellation_export<EnableFn>("CoDisableCallCancellation"); });

constexpr DWORD kCancelGraceMs = 800;

HwpResult<HwpReply> execute(ComSession& session, uint32_t pid, const WorkItem& item) {
  if (!session.connected()) {
    auto connected = connect_session(session, pid);
    if (!connected) return std::move(connected).error();
  }
  session.set_deadline(monotonic_ms() + item.limit_ms);
  auto reply = run_command(session, item.command);
  session.release_temporaries();
  session.clear_deadline();
  return reply;
}

void worker_main(const std::shared_ptr<WorkerChannel>& channel, uint32_t pid) noexcept {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const bool owns = init == S_OK || init == S_FALSE;
  const bool com = owns || init == static_cast<HRESULT>(0x80010106);  // RPC_E_CHANGED_MODE
  if (!com) log_line("한글 작업 스레드 COM 시작 실패 " + hex_text(static_cast<uint32_t>(init)));
  if (com) {
    if (auto enable = g_enable_cancel.get()) enable(nullptr);
  }
  using DescribeFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  if (auto describe = optional_export<DescribeFn>(L"kernel32.dll", "SetThreadDescription")) {
    describe(GetCurrentThread(), L"lumaro-hwp");
  }
  channel->thread_id.exchange(GetCurrentThreadId());
  {
    ComSession session;
    for (;;) {
      std::optional<WorkItem> item;
      bool closed = false;
      {
        auto slot = channel->slot.lock();
        item = std::move(slot->item);
        slot->item.reset();
        closed = slot->closed;
      }
      if (!item) {
        if (closed) break;
        WaitForSingleObject(channel->wake.get(), INFINITE);
        continue;
      }
      auto reply = execute(session, pid, *item);
      if (!reply && reply.error().kind == HwpErrorKind::Disconnected) session.release_all();
      channel->busy.store(false);
      item->reply->put(std::move(reply));
    }
    std::optional<WorkItem> left;
    {
      auto slot = channel->slot.lock();
      slot->finished = true;
      left = std::move(slot->item);
    }
    if (left) left->reply->close();
  }  // the session lets go of every reference while COM is still up
  if (com) {
    if (auto disable = g_disable_cancel.get()) disable(nullptr);
  }
  if (owns) CoUninitialize();
}

UniqueHandle start_worker_thread(std::function<void()> body) { return start_thread(std::move(body)); }

}  // namespace

HwpClient::~HwpClient() {
  channel_->slot.lock()->closed = true;
  SetEvent(channel_->wake.get());
}

HwpResult<HwpReply> HwpClient::call(const HwpCommand& command, uint32_t limit_ms) {
  if (channel_->busy.exchange(true)) {
    return hwp_error(HwpErrorKind::Busy, "이전 한글 호출이 아직 끝나지 않음");
  }
  auto reply = std::make_shared<ReplySlot>();
  bool sent = false;
  {
    auto slot = channel_->slot.lock();
    if (!slot->finished && !slot->item) {
      slot->item = WorkItem{command, limit_ms, reply};
      sent = true;
    }
  }
  if (!sent) {
    channel_->busy.store(false);
    return hwp_error(HwpErrorKind::Disconnected, "한글 작업 스레드가 없음");
  }
  SetEvent(channel_->wake.get());

  auto take = [&]() -> std::optional<HwpResult<HwpReply>> {
    auto r = reply->reply.lock();
    std::optional<HwpResult<HwpReply>> out = std::move(*r);
    r->reset();
    return out;
  };
  if (WaitForSingleObject(reply->ready.get(), limit_ms) == WAIT_OBJECT_0) {
    if (auto r = take()) return std::move(*r);
    channel_->busy.store(false);
    return hwp_error(HwpErrorKind::Disconnected, "한글 작업 스레드가 끝남");
  }
  const DWORD thread = channel_->thread_id.load();
  auto cancel = g_cancel_call.get();
  if (thread != 0 && cancel && SUCCEEDED(cancel(thread, 0))) {
    WaitForSingleObject(reply->ready.get(), kCancelGraceMs);  // a late reply is dropped
  }
  // busy stays set: the worker clears it when the command really ends.
  return hwp_error(HwpErrorKind::Timeout, "한글 호출이 " + std::to_string(limit_ms) + "ms 안에 끝나지 않음");
}

HwpClientRegistry::HwpClientRegistry(WorkerThreadStarter starter)
    : starter_(starter ? std::move(starter) : WorkerThreadStarter(&start_worker_thread)) {}

bool HwpClientRegistry::hold(uint32_t pid) {
  auto clients = clients_.lock();
  auto it = clients->find(pid);
  if (it == clients->end()) {
    if (clients->size() >= kMaxHangulProcesses) return false;
    it = clients->emplace(pid, Entry{}).first;
  }
  ++it->second.holds;
  return true;
}

void HwpClientRegistry::release(uint32_t pid) {
  std::shared_ptr<HwpClient> dropped;  // released outside the lock
  {
    auto clients = clients_.lock();
    auto it = clients->find(pid);
    if (it == clients->end()) return;
    if (--it->second.holds > 0) return;
    dropped = std::move(it->second.client);
    clients->erase(it);
  }
}

HwpResult<std::shared_ptr<HwpClient>> HwpClientRegistry::client_for_pid(uint32_t pid) {
  auto clients = clients_.lock();
  auto it = clients->find(pid);
  if (it == clients->end()) return hwp_error(HwpErrorKind::NotFound, "패널 연결이 끝난 한글 프로세스");
  if (it->second.client) return it->second.client;
  auto channel = std::make_shared<WorkerChannel>();
  UniqueHandle thread = starter_([channel, pid] { worker_main(channel, pid); });
  if (!thread) {
    const DWORD code = GetLastError();
    log_line("한글 작업 스레드 시작 실패 pid " + std::to_string(pid) + " " + std::to_string(code));
    return hwp_error(HwpErrorKind::Com, "스레드 시작 실패");
  }
  it->second.client = std::make_shared<HwpClient>(std::move(channel));
  return it->second.client;
}

HwpClientRegistry& hwp_clients() {
  // Never destroyed: at process exit a worker may have been stopped while
  // holding its channel's lock, and nothing is left to release by then.
  static HwpClientRegistry* registry = new HwpClientRegistry;
  return *registry;
}

}  // namespace lumaro
