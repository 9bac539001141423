// FILETIME values: 100-nanosecond ticks since 1601-01-01 UTC, carried as one
// signed 64-bit number so pure code can compute with them.
#pragma once

#include <cstdint>

namespace lumaro {

inline constexpr int64_t kFiletimeUnixEpoch = 116444736000000000;  // 1970-01-01
inline constexpr int64_t kFiletimeTicksPerMs = 10000;

// Milliseconds since 1970-01-01 UTC; 0 for anything earlier.
constexpr int64_t unix_ms_from_filetime(int64_t ticks) noexcept {
  return ticks < kFiletimeUnixEpoch ? 0 : (ticks - kFiletimeUnixEpoch) / kFiletimeTicksPerMs;
}

}  // namespace lumaro
