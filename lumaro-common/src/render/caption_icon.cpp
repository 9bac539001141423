#include "render/caption_icon.h"

#include <cmath>

#include "render/shapes.h"

namespace lumaro::render {
namespace {

uint32_t premultiplied(Rgbf colour, double coverage) {
  const uint32_t rgb = pack_rgb({colour.r * coverage, colour.g * coverage, colour.b * coverage});
  const auto alpha = static_cast<uint32_t>(coverage * 255 + 0.5);
  return (alpha > 255 ? 255 : alpha) << 24 | rgb;
}

}  // namespace

PixelBuffer render_caption_icon(int size) {
  if (size < 1 || static_cast<int64_t>(size) * size > kMaxPixels) return {};
  PixelBuffer icon;
  icon.width = size;
  icon.height = size;
  icon.pixels.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
  const double centre = size / 2.0;
  const SparkleSampler sparkle(centre, centre, 0.3 * size);
  const DiagonalGradient shade(0, 0, size, 2.0 * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = x + 0.5 - centre;
      const double dy = y + 0.5 - centre;
      double coverage = centre - std::sqrt(dx * dx + dy * dy);
      if (!(coverage > 0)) continue;
      if (coverage > 1) coverage = 1;
      const Rgbf colour = blend(shade.at(x, y), Rgbf{255, 255, 255}, sparkle.coverage(x, y));
      icon.pixels[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
          premultiplied(colour, coverage);
    }
  }
  return icon;
}

}  // namespace lumaro::render
