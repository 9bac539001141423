#include "ipc/pipe_pump_win.h"

#include <vector>

#include "base/unique_any_win.h"
#include "ipc/line_splitter.h"

namespace lumaro {
namespace {

// Writes one line and waits for it to leave; false when the write failed or
// `stop` came first.
bool write_line(HANDLE pipe, HANDLE write_event, HANDLE stop, std::string_view bytes) {
  OVERLAPPED ov{};
  ov.hEvent = write_event;
  if (!WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &ov)) {
    if (GetLastError() != ERROR_IO_PENDING) return false;
    HANDLE waits[2] = {write_event, stop};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
      finish_cancelled(pipe, &ov);
      return false;
    }
  }
  DWORD written = 0;
  return GetOverlappedResult(pipe, &ov, &written, FALSE) && written == bytes.size();
}

}  // namespace

void finish_cancelled(HANDLE file, OVERLAPPED* ov) noexcept {
  CancelIoEx(file, ov);
  DWORD ignored = 0;
  GetOverlappedResult(file, ov, &ignored, TRUE);
}

void pump_pipe(HANDLE pipe, Outbox& outbox, HANDLE stop, const std::function<void(std::string_view)>& on_line) {
  const UniqueHandle read_event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const UniqueHandle write_event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!read_event || !write_event) return;
  std::vector<char> buffer(kReadBufferBytes);
  LineSplitter splitter;
  const auto write_all = [&](const std::vector<std::string>& lines) {
    return write_batch(lines, [&](const std::string& line) { return write_line(pipe, write_event.get(), stop, line); });
  };
  // Replies that on_line queues on this thread wake nothing; they are
  // written below, once the next read is pending.
  const Outbox::IoThread io_thread(outbox);
  OVERLAPPED read_ov{};
  for (;;) {
    read_ov = OVERLAPPED{};
    read_ov.hEvent = read_event.get();
    if (!ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &read_ov) &&
        GetLastError() != ERROR_IO_PENDING) {
      return;  // the peer is gone
    }
    if (!write_all(outbox.drain())) {
      finish_cancelled(pipe, &read_ov);
      return;
    }
    for (;;) {
      HANDLE waits[3] = {outbox.event(), read_event.get(), stop};
      const DWORD woke = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
      if (woke == WAIT_OBJECT_0) {
        if (write_all(outbox.drain())) continue;  // the read stays pending
      } else if (woke == WAIT_OBJECT_0 + 1) {
        DWORD got = 0;
        if (!GetOverlappedResult(pipe, &read_ov, &got, FALSE)) return;  // the peer closed its end
        const size_t n = got < buffer.size() ? got : buffer.size();
        splitter.feed(std::string_view(buffer.data(), n), on_line);
        break;  // issue the next read
      }
      // Stopping, a failed wait or a failed write: give up the pending read.
      finish_cancelled(pipe, &read_ov);
      return;
    }
  }
}

}  // namespace lumaro
