#include <chrono>
#include <thread>

#include "base/deadline.h"

namespace lumaro {

uint64_t monotonic_ms() noexcept {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}
void sleep_ms(uint32_t milliseconds) noexcept { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace lumaro
