// The per-pixel maths the artwork is made of: coverage of a pixel by a
// rounded rectangle, a stroke and the sparkle, the brand gradient, and
// blending. Each shape is a signed distance or a supersampled inside test, so
// edges are anti-aliased the same way on every system. Pure; any thread.
// The small functions are inline: they run for every pixel of every shape.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lumaro::render {

// A colour being computed, channels 0..255 as floating point.
struct Rgbf {
  double r = 0;
  double g = 0;
  double b = 0;
};

constexpr Rgbf rgbf(uint32_t rgb) noexcept {
  return {static_cast<double>((rgb >> 16) & 0xFF), static_cast<double>((rgb >> 8) & 0xFF),
          static_cast<double>(rgb & 0xFF)};
}

// a clamped to [0, 1]; NaN counts as 0.
inline double clamp01(double a) noexcept {
  if (!(a > 0)) return 0;
  return a < 1 ? a : 1;
}

inline uint32_t channel_byte(double c) noexcept {
  if (!(c > 0)) return 0;
  if (c >= 255) return 255;
  return static_cast<uint32_t>(c);
}

// Each channel truncated and clamped to 0..255, packed as 0x00RRGGBB.
inline uint32_t pack_rgb(Rgbf colour) noexcept {
  return channel_byte(colour.r) << 16 | channel_byte(colour.g) << 8 | channel_byte(colour.b);
}

// p + (c − p)·a per channel, with a clamped to [0, 1].
inline Rgbf blend(Rgbf p, Rgbf c, double a) noexcept {
  a = clamp01(a);
  return {p.r + (c.r - p.r) * a, p.g + (c.g - p.g) * a, p.b + (c.b - p.b) * a};
}

// The brand gradient at v in [0, 1] (clamped): #6A5CFF at 0, #22B8CF at 1.
inline Rgbf gradient(double v) noexcept {
  v = clamp01(v);
  return {106 - 72 * v, 92 + 92 * v, 255 - 48 * v};
}

// v for pixel (x, y) of a shape whose bounding square starts at (left, top):
// the pixel centre's distance along the diagonal over `span`, clamped.
inline double diagonal_position(int x, int y, double left, double top, double span) noexcept {
  if (!(span > 0)) return 0;
  return clamp01(((x + 0.5 - left) + (y + 0.5 - top)) / span);
}

// The gradient over a shape's bounding square, one colour per diagonal (all
// pixels with the same (x − left) + (y − top) share v), computed once.
class DiagonalGradient {
 public:
  DiagonalGradient(int left, int top, int side, double span);
  // For a pixel of the square; pixels outside it are computed directly.
  Rgbf at(int x, int y) const noexcept {
    const int64_t k = static_cast<int64_t>(x) - left_ + (static_cast<int64_t>(y) - top_);
    if (k >= 0 && static_cast<size_t>(k) < colours_.size()) return colours_[static_cast<size_t>(k)];
    return gradient(diagonal_position(x, y, left_, top_, span_));
  }

 private:
  std::vector<Rgbf> colours_;
  int left_;
  int top_;
  double span_;
};

// Coverage of pixel (x, y) by a rounded rectangle with centre (cx, cy), half
// sizes (hx, hy) and corner radius rho.
inline double rounded_rect_coverage(int x, int y, double cx, double cy, double hx, double hy, double rho) noexcept {
  const double qx = std::fabs(x + 0.5 - cx) - (hx - rho);
  const double qy = std::fabs(y + 0.5 - cy) - (hy - rho);
  const double ox = std::max(qx, 0.0);
  const double oy = std::max(qy, 0.0);
  const double d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - rho;
  return clamp01(0.5 - d);
}

// A segment (ax, ay)–(bx, by) prepared for measuring many points; a
// zero-length segment is its start point.
class Segment {
 public:
  Segment(double ax, double ay, double bx, double by) noexcept
      : ax_(ax), ay_(ay), dx_(bx - ax), dy_(by - ay), inverse_length_squared_(0) {
    const double length_squared = dx_ * dx_ + dy_ * dy_;
    if (length_squared > 0) inverse_length_squared_ = 1 / length_squared;
  }

  // The squared distance from (px, py) to the nearest point of the segment
  // (the projection clamped to its ends), so several segments of one stroke
  // take one square root between them.
  double distance_squared(double px, double py) const noexcept {
    const double t = std::clamp(((px - ax_) * dx_ + (py - ay_) * dy_) * inverse_length_squared_, 0.0, 1.0);
    const double ex = px - (ax_ + t * dx_);
    const double ey = py - (ay_ + t * dy_);
    return ex * ex + ey * ey;
  }

 private:
  double ax_, ay_, dx_, dy_, inverse_length_squared_;
};

// Distance from (px, py) to the segment (ax, ay)–(bx, by).
inline double segment_distance(double px, double py, double ax, double ay, double bx, double by) noexcept {
  return std::sqrt(Segment(ax, ay, bx, by).distance_squared(px, py));
}

// Coverage of a stroke of half-width w at distance d from its centre line.
inline double stroke_coverage(double d, double w) noexcept { return clamp01(w - d + 0.5); }

// Coverage of pixel (x, y) by the sparkle centred at (cx, cy) with radius r,
// from 4 × 4 samples; 0 when r ≤ 0. A point is inside when
// √(|px − cx| / r) + √(|py − cy| / r) ≤ 1.
double sparkle_coverage(int x, int y, double cx, double cy, double r) noexcept;

// The same coverage for many pixels: the star's test is separable, so the
// square roots of each sample column and row are taken once, not per pixel.
// Equal to sparkle_coverage for every pixel.
class SparkleSampler {
 public:
  SparkleSampler(double cx, double cy, double r);
  double coverage(int x, int y) const noexcept;

 private:
  // Four samples per pixel column (row) of the star's bounding square:
  // √(|sample − centre| / r), or 2 (never inside) for samples beyond r.
  std::vector<double> columns_;
  std::vector<double> rows_;
  int left_ = 0;
  int top_ = 0;
};

}  // namespace lumaro::render
