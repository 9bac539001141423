#include "render/panel_background.h"

#include <algorithm>
#include <cmath>

#include "render/chrome_geometry.h"
#include "render/colours.h"
#include "render/scale.h"
#include "render/shapes.h"

namespace lumaro::render {
namespace {

constexpr Rgbf kWhite{255, 255, 255};

struct RoundedRect {
  double cx = 0;
  double cy = 0;
  double hx = 0;
  double hy = 0;
  double rho = 0;

  double coverage(int x, int y) const noexcept { return rounded_rect_coverage(x, y, cx, cy, hx, hy, rho); }
};

RoundedRect rounded(const Rect& r, double inset, double rho) {
  return {(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, r.width() / 2.0 - inset, r.height() / 2.0 - inset, rho};
}

Rect grown(const Rect& r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// The part of `r` inside the buffer.
Rect clipped(const Rect& r, const PixelBuffer& buffer) {
  return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, buffer.width), std::min(r.bottom, buffer.height)};
}

class Canvas {
 public:
  explicit Canvas(PixelBuffer& buffer) : buffer_(buffer) {}

  uint32_t* row(int y) { return buffer_.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(buffer_.width); }
  Rgbf get(int x, int y) { return rgbf(row(y)[x]); }
  void set(int x, int y, Rgbf colour) { row(y)[x] = pack_rgb(colour); }
  void blend_onto(int x, int y, Rgbf colour, double a) {
    if (a > 0) set(x, y, blend(get(x, y), colour, a));
  }

  // Blends one flat colour with a rounded rectangle's coverage. The shape is
  // convex, so along a row its fully covered pixels form one run: the exact
  // coverage is computed from each end inward only until that run starts,
  // and the run is filled. The result is the same as computing every pixel.
  void fill_rounded(const Rect& shape_box, const RoundedRect& shape, Rgbf colour) {
    const Rect area = clipped(grown(shape_box, 1), buffer_);
    const uint32_t packed = pack_rgb(colour);
    for (int y = area.top; y < area.bottom; ++y) {
      int full_left = area.right;
      for (int x = area.left; x < area.right; ++x) {
        const double a = shape.coverage(x, y);
        if (a >= 1) {
          full_left = x;
          break;
        }
        blend_onto(x, y, colour, a);
      }
      if (full_left == area.right) continue;
      int full_right = full_left + 1;
      for (int x = area.right - 1; x > full_left; --x) {
        const double a = shape.coverage(x, y);
        if (a >= 1) {
          full_right = x + 1;
          break;
        }
        blend_onto(x, y, colour, a);
      }
      std::fill(row(y) + full_left, row(y) + full_right, packed);
    }
  }

 private:
  PixelBuffer& buffer_;
};

void paint_hairlines(Canvas& canvas, const PixelBuffer& buffer, int header_height, int b) {
  const uint32_t hairline = kHairlineColour;
  const int columns = std::min(buffer.width, b);
  for (int y = 0; y < buffer.height; ++y) std::fill(canvas.row(y), canvas.row(y) + columns, hairline);
  for (int y = std::max(header_height - b, 0); y < std::min(buffer.height, header_height); ++y) {
    std::fill(canvas.row(y), canvas.row(y) + buffer.width, hairline);
  }
}

void paint_logo_tile(Canvas& canvas, const PixelBuffer& buffer, const Rect& tile) {
  const double side = tile.width();
  const RoundedRect shape = rounded(tile, 0, 0.25 * side);
  const double cx = shape.cx;
  const double cy = shape.cy;
  const Rect area = clipped(grown(tile, 1), buffer);
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const double a = shape.coverage(x, y);
      if (!(a > 0)) continue;
      const Rgbf base = gradient(diagonal_position(x, y, tile.left, tile.top, tile.width() + tile.height()));
      const Rgbf colour = blend(base, kWhite, sparkle_coverage(x, y, cx, cy, 0.32 * side));
      canvas.blend_onto(x, y, colour, a);
    }
  }
}

void paint_close_cross(Canvas& canvas, const PixelBuffer& buffer, const Rect& box, const Scale& S) {
  const double cx = (box.left + box.right) / 2.0;
  const double cy = (box.top + box.bottom) / 2.0;
  const double arm = S(5);
  const double half_width = 0.25 * S(3) + 0.5;
  const Rgbf colour = rgbf(kCloseCrossColour);
  const Rect area = clipped(box, buffer);
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      const double d = std::min(segment_distance(px, py, cx - arm, cy - arm, cx + arm, cy + arm),
                                segment_distance(px, py, cx - arm, cy + arm, cx + arm, cy - arm));
      canvas.blend_onto(x, y, colour, stroke_coverage(d, half_width));
    }
  }
}

void paint_input_card(Canvas& canvas, const Rect& card, int b, const Scale& S) {
  const double radius = S(14);
  canvas.fill_rounded(card, rounded(card, 0, radius), rgbf(kHairlineColour));
  canvas.fill_rounded(card, rounded(card, b, std::max(radius - b, 0.0)), rgbf(kCardColour));
}

void paint_send_disc(Canvas& canvas, const PixelBuffer& buffer, const Rect& disc, int b) {
  const double rho = disc.width() / 2.0;
  const double cx = (disc.left + disc.right) / 2.0;
  const double cy = (disc.top + disc.bottom) / 2.0;
  const double g = 0.45 * rho;
  const double half_width = 0.75 * b;
  const Rect area = clipped(disc, buffer);
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      const double disc_coverage = rho - std::hypot(px - cx, py - cy);
      if (!(disc_coverage > 0)) continue;
      const double d = std::min({segment_distance(px, py, cx, cy - g, cx, cy + g),
                                 segment_distance(px, py, cx - 0.8 * g, cy - 0.2 * g, cx, cy - g),
                                 segment_distance(px, py, cx + 0.8 * g, cy - 0.2 * g, cx, cy - g)});
      const Rgbf base = gradient(diagonal_position(x, y, disc.left, disc.top, 2.0 * disc.width()));
      canvas.blend_onto(x, y, blend(base, kWhite, stroke_coverage(d, half_width)), disc_coverage);
    }
  }
}

}  // namespace

PixelBuffer render_panel_background(int width, int height, int dpi) {
  if (width < 1 || height < 1 || static_cast<int64_t>(width) * height > kMaxPixels) return {};
  PixelBuffer buffer;
  buffer.width = width;
  buffer.height = height;
  buffer.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kBackgroundColour);

  const Scale S{dpi};
  const ChromeGeometry g = chrome_geometry(width, height, dpi);
  const int b = std::max(S(1), 1);
  Canvas canvas(buffer);
  paint_hairlines(canvas, buffer, g.header_height, b);
  paint_logo_tile(canvas, buffer, g.logo_tile);
  paint_close_cross(canvas, buffer, g.close_box, S);
  paint_input_card(canvas, g.input_card, b, S);
  paint_send_disc(canvas, buffer, g.send_disc, b);
  return buffer;
}

}  // namespace lumaro::render
