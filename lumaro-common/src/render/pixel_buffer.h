// A rendered image: width × height 32-bit pixels 0xAARRGGBB, row after row,
// top row first (a top-down DIB). Owned by value; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumaro::render {

// Renderers refuse images larger than this many pixels (64 MiB of pixels).
inline constexpr int64_t kMaxPixels = 16777216;

struct PixelBuffer {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width * height values, or none when empty

  bool empty() const noexcept { return pixels.empty(); }
  // (x, y) must lie inside the image.
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

}  // namespace lumaro::render
