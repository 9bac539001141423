// Waiting for a condition with a time limit, on a monotonic millisecond clock.
// For conditions no event signals (another process's window appearing, a
// module going away): events and handles are waited for with the system's
// own waits and Deadline::left_ms().
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace lumaro {

// Milliseconds since an arbitrary start; never goes back.
uint64_t monotonic_ms() noexcept;
void sleep_ms(uint32_t milliseconds) noexcept;

class Deadline {
 public:
  static Deadline after(std::chrono::milliseconds span) noexcept {
    return Deadline(monotonic_ms() + static_cast<uint64_t>(std::max<int64_t>(span.count(), 0)));
  }
  bool passed() const noexcept { return monotonic_ms() >= end_ms_; }
  // Time left, 0 once passed; fits a Win32 wait.
  uint32_t left_ms() const noexcept {
    const uint64_t now = monotonic_ms();
    return now >= end_ms_ ? 0u : static_cast<uint32_t>(std::min<uint64_t>(end_ms_ - now, 0xFFFFFFFEu));
  }

 private:
  explicit Deadline(uint64_t end_ms) noexcept : end_ms_(end_ms) {}
  uint64_t end_ms_;
};

// Calls `done` until it returns true (then true) or the deadline passes
// (then false, after one last call), sleeping `poll_ms` between calls.
template <typename Pred>
bool wait_until(Deadline deadline, Pred&& done, uint32_t poll_ms = 10) {
  for (;;) {
    if (done()) return true;
    const uint32_t left = deadline.left_ms();
    if (left == 0) return false;
    sleep_ms(std::min(poll_ms, left));
  }
}

}  // namespace lumaro
