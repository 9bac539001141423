// The per-pixel maths the artwork is made of: coverage of a pixel by a
// rounded rectangle, a stroke and the sparkle, the brand gradient, and
// blending. Each shape is a signed distance or a supersampled inside test, so
// edges are anti-aliased the same way on every system. Pure; any thread.
#pragma once

#include <cstdint>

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

// Each channel truncated and clamped to 0..255, packed as 0x00RRGGBB.
uint32_t pack_rgb(Rgbf colour) noexcept;

// p + (c − p)·a per channel, with a clamped to [0, 1].
Rgbf blend(Rgbf p, Rgbf c, double a) noexcept;

// The brand gradient at v in [0, 1] (clamped): #6A5CFF at 0, #22B8CF at 1.
Rgbf gradient(double v) noexcept;

// v for pixel (x, y) of a shape whose bounding square starts at (left, top):
// the pixel centre's distance along the diagonal over `span`, clamped.
double diagonal_position(int x, int y, double left, double top, double span) noexcept;

// Coverage of pixel (x, y) by a rounded rectangle with centre (cx, cy), half
// sizes (hx, hy) and corner radius rho.
double rounded_rect_coverage(int x, int y, double cx, double cy, double hx, double hy, double rho) noexcept;

// Distance from (px, py) to the segment (ax, ay)–(bx, by); a zero-length
// segment is its start point.
double segment_distance(double px, double py, double ax, double ay, double bx, double by) noexcept;

// Coverage of a stroke of half-width w at distance d from its centre line.
double stroke_coverage(double d, double w) noexcept;

// Coverage of pixel (x, y) by the sparkle centred at (cx, cy) with radius r,
// from 4 × 4 samples; 0 when r ≤ 0.
double sparkle_coverage(int x, int y, double cx, double cy, double r) noexcept;

}  // namespace lumaro::render
