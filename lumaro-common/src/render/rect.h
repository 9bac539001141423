// An integer rectangle in pixels: left and top inside, right and bottom just
// outside, as Win32's RECT. A plain value; any thread.
#pragma once

namespace lumaro::render {

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  constexpr int width() const noexcept { return right - left; }
  constexpr int height() const noexcept { return bottom - top; }
  constexpr bool empty() const noexcept { return left >= right || top >= bottom; }
  constexpr bool contains(int x, int y) const noexcept { return left <= x && x < right && top <= y && y < bottom; }
  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace lumaro::render
