#include "pipe/pipe_client_win.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/module_win.h"
#include "base/mutex.h"
#include "base/result.h"
#include "base/text_win.h"
#include "base/thread_win.h"
#include "base/unique_any_win.h"
#include "ipc/codec.h"
#include "ipc/outbox_win.h"
#include "ipc/pipe_name.h"
#include "ipc/pipe_pump_win.h"
#include "ipc/window_handle_win.h"
#include "log/log.h"
#include "pipe/event_queue.h"
#include "attach/attached_windows_win.h"
#include "attach/global_box.h"
#include "attach/registered_messages_win.h"

namespace lumaro::hook {

struct PipeClient {
  UniqueHandle stop;
  std::shared_ptr<Outbox> outbox;
  // The number of the connection that stands, 0 when none. Each client has
  // its own: a client still stopping must not clear the number of the one a
  // newer attach has already connected.
  std::shared_ptr<std::atomic<uint64_t>> connection = std::make_shared<std::atomic<uint64_t>>(0);
  UniqueHandle thread;
};

namespace {

constexpr DWORD kRetryAbsentMs = 1500;
constexpr DWORD kRetryBrokenMs = 1000;
constexpr int kCaptionUnits = 512;

Mutex g_slot_mutex;
PipeClient* g_slot GUARDED_BY(g_slot_mutex) = nullptr;
GlobalBox<std::optional<Event>> g_global_event;
GlobalBox<WindowEventQueue> g_window_events;
// Numbers of the process's connections, one counter for all its clients.
std::atomic<uint64_t> g_last_connection{0};

std::string own_executable_path() {
  const Result<std::wstring> path = module_path(nullptr);
  if (!path) {
    log_line("실행 파일 경로 없음 " + path.error().text());
    return {};
  }
  return to_utf8(*path);
}

void name_thread(HANDLE thread) {
  // Looked up once per client start, so no cache.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  if (auto fn = optional_export<SetDescription>(L"kernel32.dll", "SetThreadDescription")) fn(thread, L"lumaro-pipe");
}

// Posts "Lumaro.Pipe.v1" unless the window has one it has not answered yet:
// a window whose thread is blocked must not fill the application's posted-
// message queue while an answer streams in.
void notify(HWND window) {
  if (PostMessageW(window, pipe_message(), 0, 0)) return;
  // A window that is gone keeps its events until its detach; a full queue
  // gets the next event's try.
  auto events = g_window_events.lock();
  if (WindowEventQueue* queue = events.existing()) queue->unmark_notified(window_id(window));
}

void route(Event event) {
  const WindowId w = event_window(event);
  if (std::holds_alternative<StateEvent>(event) || w == 0) {
    *g_global_event.lock() = std::move(event);
    notify_all();
    return;
  }
  bool post = false;
  {
    auto queue = g_window_events.lock();
    queue->push(w, std::move(event));
    post = queue->mark_notified(w);
  }
  if (post) notify(window_handle(w));
}

void client_loop(HANDLE stop, Outbox& outbox, std::atomic<uint64_t>& connection) {
  const std::wstring name = pipe_name();
  const std::string name_utf8 = to_utf8(name);
  const HelloRequest hello{GetCurrentProcessId(), kProcessBits, own_executable_path()};
  bool previous_failed = false;

  while (WaitForSingleObject(stop, 0) != WAIT_OBJECT_0) {
    // Identification level only: the host may learn who we are but can never
    // act as this process's user.
    UniqueFile pipe(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (!pipe) {
      if (!previous_failed) log_line("host 파이프 없음 " + name_utf8 + ", 다시 접속 대기");
      previous_failed = true;
      if (connection.exchange(0) != 0) notify_all();
      WaitForSingleObject(stop, kRetryAbsentMs);
      continue;
    }
    previous_failed = false;
    log_line("host 파이프 접속 " + name_utf8);

    // Hello goes into the queue before the number is set, so no panel
    // request can overtake it; the panels are listed after the number is set,
    // so a panel attached meanwhile is either listed here or queues its own
    // "open" (at worst the host hears one "open" twice).
    outbox.clear();
    outbox.push(encode(Request(hello)));
    connection.store(g_last_connection.fetch_add(1) + 1);
    const std::vector<HWND> listed = attached_windows_snapshot();
    for (HWND window : listed) {
      outbox.push(encode(Request(OpenRequest{window_id(window), window_caption(window)})));
    }
    // A panel released after the listing may have queued its "close" before
    // the "open" above; listing again closes every window that has gone, so
    // the host never keeps a session for it (at worst it hears "close" twice).
    const std::vector<HWND> still = attached_windows_snapshot();
    for (HWND window : listed) {
      if (std::find(still.begin(), still.end(), window) == still.end()) {
        outbox.push(encode(Request(CloseRequest{window_id(window)})));
      }
    }
    notify_all();

    // Queued requests are written before more is read, so a host that
    // streams events cannot hold back this process's answers.
    pump_pipe(pipe.get(), outbox, stop, [](std::string_view line) {
      if (auto event = decode_event(line)) route(std::move(*event));
    });

    connection.store(0);
    log_line("host 파이프 끊김");
    notify_all();
    if (WaitForSingleObject(stop, 0) != WAIT_OBJECT_0) WaitForSingleObject(stop, kRetryBrokenMs);
  }
}

}  // namespace

std::string window_caption(HWND window) {
  wchar_t buffer[kCaptionUnits];
  const int n = InternalGetWindowText(window, buffer, kCaptionUnits);
  return n > 0 ? to_utf8(std::wstring_view(buffer, static_cast<size_t>(n))) : std::string();
}

void start_pipe_client() {
  bool start_failed = false;
  {
    MutexLock lock(g_slot_mutex);
    if (g_slot) return;
    auto client = std::make_unique<PipeClient>();
    client->stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    client->outbox = std::make_shared<Outbox>();
    if (!client->stop || !client->outbox->valid()) return;
    HANDLE stop = client->stop.get();
    std::shared_ptr<Outbox> outbox = client->outbox;
    std::shared_ptr<std::atomic<uint64_t>> connection = client->connection;
    // No CodeFrame here: the unload thread waits for this thread by its
    // handle, after the frames of the GUI threads have gone.
    client->thread = start_thread([stop, outbox, connection]() noexcept {
      try {
        client_loop(stop, *outbox, *connection);
      } catch (...) {
        connection->store(0);
      }
    });
    if (client->thread) {
      name_thread(client->thread.get());
      g_slot = client.release();
    } else {
      start_failed = true;
    }
  }
  if (start_failed) {
    try {
      log_line("파이프 스레드 생성 실패");
    } catch (...) {
      // Out of memory for the line only.
    }
  }
}

PipeClient* take_pipe_client() {
  MutexLock lock(g_slot_mutex);
  return std::exchange(g_slot, nullptr);
}

void stop_pipe_client(PipeClient* client) {
  if (!client) return;
  SetEvent(client->stop.get());
  WaitForSingleObject(client->thread.get(), INFINITE);
  delete client;
}

bool pipe_connected() noexcept { return pipe_connection() != 0; }

uint64_t pipe_connection() noexcept {
  MutexLock lock(g_slot_mutex);
  return g_slot ? g_slot->connection->load() : 0;
}

bool send_request(const Request& request) { return queue_request(request) != 0; }

uint64_t queue_request(const Request& request) {
  std::shared_ptr<Outbox> outbox;
  uint64_t connection = 0;
  {
    MutexLock lock(g_slot_mutex);
    if (!g_slot) return 0;
    connection = g_slot->connection->load();
    if (connection == 0) return 0;
    outbox = g_slot->outbox;
  }
  outbox->push(encode(request));
  return connection;
}

void notify_all() {
  for (HWND window : attached_windows_snapshot()) {
    const bool post = g_window_events.lock()->mark_notified(window_id(window));
    if (post) notify(window);
  }
}

PendingEvents take_events(HWND window, size_t limit) {
  PendingEvents pending;
  {
    auto events = g_window_events.lock();
    if (WindowEventQueue* queue = events.existing()) {
      pending.own = queue->take(window_id(window), limit);
      pending.more = queue->has_events(window_id(window));
      pending.done_waiting = pending.more && queue->has_done(window_id(window));
    }
  }
  {
    auto global = g_global_event.lock();
    if (const std::optional<Event>* slot = global.existing()) pending.global = *slot;
  }
  pending.connection = pipe_connection();
  return pending;
}

bool done_waiting(HWND window) {
  auto events = g_window_events.lock();
  const WindowEventQueue* queue = events.existing();
  return queue && queue->has_done(window_id(window));
}

void notify_again(HWND window) { notify(window); }

void drop_window_events(HWND window) {
  auto events = g_window_events.lock();
  if (WindowEventQueue* queue = events.existing()) queue->remove(window_id(window));
}

void release_pipe_events() {
  g_window_events.release();
  g_global_event.release();
}

}  // namespace lumaro::hook
