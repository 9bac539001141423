// Scaling of the panel's lengths. Every length of the panel's chrome, layout
// and icon is given in logical pixels (as at 96 DPI) and scaled on its own,
// rounding half a pixel up, before lengths are added or subtracted: so sums at
// other DPIs are sums of separately rounded terms, and every piece of code
// that draws or hit-tests the same edge gets the same pixel.
#pragma once

#include <cstdint>

namespace lumaro::render {

inline constexpr int kDefaultDpi = 96;

// A DPI of 0 or less means "unknown" and counts as 96.
constexpr int effective_dpi(int dpi) noexcept { return dpi > 0 ? dpi : kDefaultDpi; }

// floor((2·n·dpi + 96) / 192): n at 96 DPI, n·1.5 rounded half up at 144.
constexpr int scale_length(int n, int dpi) noexcept {
  const int64_t twice = 2 * static_cast<int64_t>(n) * effective_dpi(dpi) + 96;
  const int64_t q = twice / 192;
  return static_cast<int>(twice % 192 < 0 ? q - 1 : q);
}

// S(n) at one DPI, so geometry code reads like its description:
//   const Scale S{dpi};  const int hh = S(44);
struct Scale {
  int dpi = kDefaultDpi;
  constexpr int operator()(int n) const noexcept { return scale_length(n, dpi); }
};

}  // namespace lumaro::render
