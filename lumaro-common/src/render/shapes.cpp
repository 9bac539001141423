#include "render/shapes.h"

#include <algorithm>
#include <cmath>

namespace lumaro::render {
namespace {

double clamp01(double a) noexcept {
  // NaN compares false both ways; it counts as no coverage.
  if (!(a > 0)) return 0;
  return a < 1 ? a : 1;
}

uint32_t channel_byte(double c) noexcept {
  if (!(c > 0)) return 0;
  if (c >= 255) return 255;
  return static_cast<uint32_t>(c);
}

}  // namespace

uint32_t pack_rgb(Rgbf colour) noexcept {
  return channel_byte(colour.r) << 16 | channel_byte(colour.g) << 8 | channel_byte(colour.b);
}

Rgbf blend(Rgbf p, Rgbf c, double a) noexcept {
  a = clamp01(a);
  return {p.r + (c.r - p.r) * a, p.g + (c.g - p.g) * a, p.b + (c.b - p.b) * a};
}

Rgbf gradient(double v) noexcept {
  v = clamp01(v);
  return {106 - 72 * v, 92 + 92 * v, 255 - 48 * v};
}

double diagonal_position(int x, int y, double left, double top, double span) noexcept {
  if (!(span > 0)) return 0;
  return clamp01(((x + 0.5 - left) + (y + 0.5 - top)) / span);
}

double rounded_rect_coverage(int x, int y, double cx, double cy, double hx, double hy, double rho) noexcept {
  const double qx = std::fabs(x + 0.5 - cx) - (hx - rho);
  const double qy = std::fabs(y + 0.5 - cy) - (hy - rho);
  const double ox = std::max(qx, 0.0);
  const double oy = std::max(qy, 0.0);
  const double d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - rho;
  return clamp01(0.5 - d);
}

double segment_distance(double px, double py, double ax, double ay, double bx, double by) noexcept {
  const double dx = bx - ax;
  const double dy = by - ay;
  const double length_squared = dx * dx + dy * dy;
  double t = 0;
  if (length_squared > 0) t = std::clamp(((px - ax) * dx + (py - ay) * dy) / length_squared, 0.0, 1.0);
  const double ex = px - (ax + t * dx);
  const double ey = py - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

double stroke_coverage(double d, double w) noexcept { return clamp01(w - d + 0.5); }

double sparkle_coverage(int x, int y, double cx, double cy, double r) noexcept {
  if (!(r > 0)) return 0;
  // Cheap reject: the star lies inside its bounding square, and a pixel
  // entirely outside it has no sample inside.
  if (x + 1 <= cx - r || x >= cx + r || y + 1 <= cy - r || y >= cy + r) return 0;
  int inside = 0;
  for (int j = 0; j < 4; ++j) {
    const double sy = std::sqrt(std::fabs(y + (j + 0.5) / 4 - cy) / r);
    if (sy > 1) continue;
    for (int i = 0; i < 4; ++i) {
      const double sx = std::sqrt(std::fabs(x + (i + 0.5) / 4 - cx) / r);
      if (sx + sy <= 1) ++inside;
    }
  }
  return inside / 16.0;
}

}  // namespace lumaro::render
