// What the Windows benchmark programs share: the performance counter as
// ticks and times, medians and percentiles of samples, and the command line
// of numbers and switches. Header only; any thread.
#pragma once

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::bench {

// ---- the performance counter (one clock for every process of the session) ----

inline int64_t qpc_now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

inline double qpc_frequency() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  return frequency;
}

inline double ticks_to_ms(int64_t ticks) { return static_cast<double>(ticks) * 1000.0 / qpc_frequency(); }

inline double qpc_seconds() { return static_cast<double>(qpc_now()) / qpc_frequency(); }

// ---- samples -------------------------------------------------------------------

// The p-quantile by the nearest-rank rule (p in (0, 1]); 0 for no samples.
inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t rank = static_cast<size_t>(p * static_cast<double>(v.size()) + 0.999999);
  return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// The middle sample, or the mean of the middle two; 0 for no samples.
inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- the command line ------------------------------------------------------------

// "--name N": N must be a whole number in [min, max].
struct NumberArg {
  std::wstring_view name;
  int* value;
  int min = 1;
  int max = INT_MAX;
};

// "--name": sets *value to `to`.
struct SwitchArg {
  std::wstring_view name;
  bool* value;
  bool to = true;
};

// Reads argv[1..] against the given numbers and switches; the one argument
// not starting with "--" goes to `positional`. False on anything else (an
// unknown option, a missing or out-of-range number, a second positional).
inline bool parse_args(int argc, wchar_t** argv, std::initializer_list<NumberArg> numbers,
                       std::initializer_list<SwitchArg> switches, std::wstring* positional) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view a = argv[i];
    bool known = false;
    for (const NumberArg& n : numbers) {
      if (a != n.name) continue;
      if (i + 1 >= argc) return false;
      wchar_t* end = nullptr;
      const long v = std::wcstol(argv[++i], &end, 10);
      if (end == argv[i] || *end != L'\0' || v < n.min || v > n.max) return false;
      *n.value = static_cast<int>(v);
      known = true;
      break;
    }
    for (const SwitchArg& s : switches) {
      if (known || a != s.name) continue;
      *s.value = s.to;
      known = true;
    }
    if (known) continue;
    if (positional->empty() && !a.starts_with(L"--")) {
      *positional = a;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace lumaro::bench
