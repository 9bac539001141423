// FILETIME structures to the single 64-bit value of base/filetime.h.
#pragma once

#include <windows.h>

#include "base/filetime.h"

namespace lumaro {

inline int64_t filetime_value(const FILETIME& ft) noexcept {
  return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// The precise system clock, as a FILETIME value.
inline int64_t system_time_now() noexcept {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  return filetime_value(ft);
}

}  // namespace lumaro
