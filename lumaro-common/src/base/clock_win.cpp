#include <windows.h>

#include "base/deadline.h"

namespace lumaro {

uint64_t monotonic_ms() noexcept { return GetTickCount64(); }
void sleep_ms(uint32_t milliseconds) noexcept { Sleep(milliseconds); }

}  // namespace lumaro
