// Where the panel's popups stand in the z-order relative to their target,
// and the colour conversion the painting code shares. GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>

namespace lumaro::hook {

// True when `popup` is among the 256 windows directly above `target`.
bool is_above(HWND popup, HWND target) noexcept;

// The window directly above `target`, or HWND_TOP when it is the topmost:
// SetWindowPos after it puts a popup directly above the target.
HWND window_before(HWND target) noexcept;

// 0xRRGGBB as a GDI colour.
constexpr COLORREF colour_ref(uint32_t rgb) noexcept {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace lumaro::hook
