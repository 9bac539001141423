#include <windows.h>

#include "relay/relay_win.h"

#include <string>
#include <vector>

#include "base/result.h"
#include "base/text_win.h"
#include "base/thread_win.h"
#include "base/unique_any_win.h"
#include "ipc/codec.h"
#include "ipc/outbox_win.h"
#include "ipc/pipe_name.h"
#include "ipc/pipe_pump_win.h"
#include "ipc/window_protocol.h"
#include "log/log.h"
#include "relay/browser_requests.h"
#include "relay/browser_writer_win.h"
#include "relay/native_frames.h"
#include "relay/relay_book.h"

namespace lumaro {
namespace {

constexpr char kHostMissingForSend[] = "Lumaro 본체가 실행 중이 아닙니다. lumaro-host.exe 를 실행하십시오.";
constexpr char kHostMissing[] = "Lumaro 본체가 실행 중이 아닙니다";
constexpr DWORD kRetryAfterFailureMs = 1500;
constexpr DWORD kRetryAfterDisconnectMs = 1000;
constexpr DWORD kClosingGraceMs = 300;
constexpr size_t kStdinChunkBytes = 65536;

struct Relay {
  RelayIdentity me;
  RelayBook book;
  Outbox outbox;
  UniqueHandle stop;
  BrowserWriter writer;
};

// Writes `bytes` to the overlapped pipe; false when it failed or `stop` came.
bool write_pipe(HANDLE pipe, HANDLE stop, const std::string& bytes) {
  const UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!done) return false;
  OVERLAPPED ov{};
  ov.hEvent = done.get();
  if (!WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &ov)) {
    if (GetLastError() != ERROR_IO_PENDING) return false;
    HANDLE waits[2] = {done.get(), stop};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
      finish_cancelled(pipe, &ov);
      return false;
    }
  }
  DWORD written = 0;
  return GetOverlappedResult(pipe, &ov, &written, FALSE) && written == bytes.size();
}

bool stopping(HANDLE stop) { return WaitForSingleObject(stop, 0) == WAIT_OBJECT_0; }

// One connection: announce the browser's panels, then pass lines both ways
// until the host goes or the relay stops.
void serve_connection(Relay& relay, HANDLE pipe) {
  log_line("NM 중계. 본체 파이프 접속");
  relay.outbox.clear();
  // The announcement is written before the pump starts, so whatever the
  // reading thread passes on from the moment it sees the relay connected
  // reaches the host after the hello.
  std::string first;
  for (const Request& r : relay.book.announce_connection()) first += encode(r) + "\n";
  if (write_pipe(pipe, relay.stop.get(), first)) {
    pump_pipe(pipe, relay.outbox, relay.stop.get(), [&](std::string_view line) { relay.writer.write(line); });
  }
  relay.book.mark_disconnected();
  log_line("NM 중계. 본체 파이프 끊김");
}

void pipe_thread(Relay& relay) noexcept {
  const std::wstring name = pipe_name();
  bool failed_before = false;
  while (!stopping(relay.stop.get())) {
    const UniqueFile pipe(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr));
    if (!pipe) {
      if (!failed_before) {
        log_line("NM 중계. 본체 파이프 없음 " + to_utf8(name));
        relay.writer.write(encode(Event{ConnEvent{0, false, kHostMissing}}));
      }
      failed_before = true;
      WaitForSingleObject(relay.stop.get(), kRetryAfterFailureMs);
      continue;
    }
    failed_before = false;
    serve_connection(relay, pipe.get());
    if (!stopping(relay.stop.get())) WaitForSingleObject(relay.stop.get(), kRetryAfterDisconnectMs);
  }
}

// Passes one message from the browser on, or answers it when the host is away.
void handle_browser_message(Relay& relay, std::string_view message) {
  const std::optional<Request> request = translate_browser_message(message, relay.me);
  if (!request) return;
  if (relay.book.record(*request)) {
    relay.outbox.push(encode(*request));
  } else if (const auto* send = std::get_if<SendRequest>(&*request)) {
    relay.writer.write(encode(Event{DoneEvent{send->w, kHostMissingForSend}}));
  }
}

// Reads standard input until the browser closes it (or a read fails).
void read_browser(Relay& relay) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::vector<char> buffer(kStdinChunkBytes);
  FrameDecoder decoder;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_OPERATION_ABORTED) continue;  // interrupted, not ended
      if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
        log_line("NM 읽기 실패 " + Error{"ReadFile", error}.text());
      }
      return;
    }
    if (got == 0) return;
    decoder.feed(std::string_view(buffer.data(), got),
                 [&](std::string_view message) { handle_browser_message(relay, message); });
  }
}

}  // namespace

int run_browser_relay() {
  log_line("NM 중계 시작");
  const RelayIdentity me{GetCurrentProcessId(), kProcessBits};
  Relay relay{me, RelayBook(relay_hello(me, "browser")), {}, UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
              BrowserWriter(GetStdHandle(STD_OUTPUT_HANDLE))};
  if (!relay.stop || !relay.outbox.valid()) return 1;
  const UniqueHandle thread = start_thread([&relay] { pipe_thread(relay); });
  if (!thread) return 1;

  read_browser(relay);

  for (const Request& close : relay.book.closing_requests()) relay.outbox.push(encode(close));
  WaitForSingleObject(relay.stop.get(), kClosingGraceMs);
  SetEvent(relay.stop.get());
  WaitForSingleObject(thread.get(), INFINITE);
  log_line("NM 중계 끝");
  return 0;
}

}  // namespace lumaro
