#include "ipc/pipe_pump_win.h"

#include <vector>

#include "base/unique_any_win.h"
#include "ipc/line_splitter.h"

namespace lumaro {
namespace {

// One connected end's reads and writes. A reply is handed to the system
// before the next read is asked for, so it leaves as soon as it is made;
// but no write is waited for without a read pending, and a read that
// completes meanwhile is handed on and asked for again, so a peer that
// writes while it does not read (or writes a long line of its own while
// this end does) can always hand its bytes over.
class Pump {
 public:
  using OnLine = std::function<void(std::string_view)>;

  Pump(HANDLE pipe, Outbox& outbox, HANDLE stop, HANDLE read_event, HANDLE write_event, const OnLine& on_line)
      : pipe_(pipe), outbox_(outbox), stop_(stop), read_event_(read_event), write_event_(write_event),
        on_line_(on_line) {}
  Pump(const Pump&) = delete;
  Pump& operator=(const Pump&) = delete;

  void run() {
    // Replies that on_line queues on this thread wake nothing; they are
    // drained at the top of the loop, right after the read that led to them.
    const Outbox::IoThread io_thread(outbox_);
    bool woken = false;  // the last wait returned for the outbox's event
    for (;;) {
      if (!write_all(outbox_.drain(woken)) || (!read_pending_ && !start_read())) break;
      HANDLE waits[3] = {outbox_.event(), read_event_, stop_};
      const DWORD woke = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
      woken = woke == WAIT_OBJECT_0;
      if (woken) continue;  // lines to write come first
      if (woke != WAIT_OBJECT_0 + 1 || !finish_read()) break;
    }
    // Stopping, a failed wait, read or write: give up the pending read.
    if (read_pending_) finish_cancelled(pipe_, &read_ov_);
  }

 private:
  // False when the peer is gone.
  bool start_read() {
    read_ov_ = OVERLAPPED{};
    read_ov_.hEvent = read_event_;
    if (!ReadFile(pipe_, buffer_.data(), static_cast<DWORD>(buffer_.size()), nullptr, &read_ov_) &&
        GetLastError() != ERROR_IO_PENDING) {
      return false;
    }
    read_pending_ = true;
    return true;
  }

  // Hands the completed read's lines to on_line; false when the peer closed
  // its end.
  bool finish_read() {
    read_pending_ = false;
    DWORD got = 0;
    if (!GetOverlappedResult(pipe_, &read_ov_, &got, FALSE)) return false;
    splitter_.feed(std::string_view(buffer_.data(), got < buffer_.size() ? got : buffer_.size()), on_line_);
    return true;
  }

  bool write_all(const std::vector<std::string>& lines) {
    return write_batch(lines, [this](std::string_view bytes) { return write_line(bytes); });
  }

  // Writes one line and waits for it to leave; false when the write or a
  // read meanwhile failed, or `stop` came first.
  bool write_line(std::string_view bytes) {
    OVERLAPPED ov{};
    ov.hEvent = write_event_;
    if (!WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &ov)) {
      if (GetLastError() != ERROR_IO_PENDING) return false;
      if (!wait_for_write()) {
        finish_cancelled(pipe_, &ov);
        return false;
      }
    }
    DWORD written = 0;
    return GetOverlappedResult(pipe_, &ov, &written, FALSE) && written == bytes.size();
  }

  // Waits for the pending write, reading all the while: a write waits for
  // the peer to read, and the peer may itself be waiting for its own write
  // to be read. False when `stop` came first or the read failed. A read
  // that cannot be started here is found failing again by the loop.
  bool wait_for_write() {
    for (;;) {
      if (!read_pending_) start_read();
      HANDLE waits[3] = {write_event_, stop_, read_event_};
      const DWORD woke = WaitForMultipleObjects(read_pending_ ? 3 : 2, waits, FALSE, INFINITE);
      if (woke == WAIT_OBJECT_0) return true;
      if (woke != WAIT_OBJECT_0 + 2 || !finish_read()) return false;
    }
  }

  HANDLE pipe_;
  Outbox& outbox_;
  HANDLE stop_;
  HANDLE read_event_;
  HANDLE write_event_;
  const OnLine& on_line_;
  LineSplitter splitter_;
  std::vector<char> buffer_ = std::vector<char>(kReadBufferBytes);
  OVERLAPPED read_ov_{};
  bool read_pending_ = false;
};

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
  Pump(pipe, outbox, stop, read_event.get(), write_event.get(), on_line).run();
}

}  // namespace lumaro
