#include "render/panel_background.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
    if (a >= 1) {
      set(x, y, colour);  // what blending with full coverage gives
    } else if (a > 0) {
      set(x, y, blend(get(x, y), colour, a));
    }
  }

 private:
  PixelBuffer& buffer_;
};

// One row of a rounded rectangle. Along the row the coverage is:
// - in a row through the top or bottom corners, one value over the straight
//   part (where the horizontal distance term is 0, the formula depends on the
//   row only), and lower in the corners;
// - the fully covered pixels form one run, because the shape is convex.
// Both let a row be painted with few evaluations of the formula while every
// pixel gets exactly the value the formula gives it.
class ShapeRow {
 public:
  ShapeRow(const RoundedRect& shape, int y) : shape_(shape), y_(y) {
    const double qy = std::fabs(y + 0.5 - shape.cy) - (shape.hy - shape.rho);
    const int middle = static_cast<int>(std::floor(shape.cx));
    if (qy > 0 && straight(middle)) {
      has_straight_ = true;
      straight_coverage_ = shape.coverage(middle, y);
    }
    // Pixels whose centre is at least `reach` from the centre column lie
    // half a pixel or more outside the shape (d ≥ 0.5): their coverage is 0
    // without measuring. A small margin keeps rounding on the safe side.
    double reach = -1;
    if (qy <= 0) {
      reach = shape.hx + 0.5;
    } else if (qy < shape.rho + 0.5) {
      reach = (shape.hx - shape.rho) + std::sqrt((shape.rho + 0.5) * (shape.rho + 0.5) - qy * qy);
    }
    if (reach < 0) {
      possible_first_ = possible_last_ = 0;
    } else {
      reach += 0.01;
      possible_first_ = static_cast<int>(std::max(std::floor(shape.cx - reach - 0.5), -2e9));
      possible_last_ = static_cast<int>(std::min(std::ceil(shape.cx + reach - 0.5) + 1, 2e9));
    }
  }

  // The part of [left, right) where coverage can be above 0.
  void possible(int left, int right, int& first, int& last) const noexcept {
    first = std::max(left, possible_first_);
    last = std::min(right, possible_last_);
    if (first > last) first = last;
  }

  double at(int x) const noexcept {
    if (has_straight_ && straight(x)) return straight_coverage_;
    return shape_.coverage(x, y_);
  }

  // The fully covered run [first, last) within [left, right); empty (first
  // == last) when there is none.
  void full_run(int left, int right, int& first, int& last) const noexcept {
    possible(left, right, left, right);
    first = last = left;
    if (has_straight_ && straight_coverage_ < 1) return;  // the corners cover less still
    int x = left;
    while (x < right && at(x) < 1) ++x;
    if (x == right) return;
    first = x;
    last = right;
    while (last - 1 > first && at(last - 1) < 1) --last;
  }

 private:
  bool straight(int x) const noexcept { return std::fabs(x + 0.5 - shape_.cx) - (shape_.hx - shape_.rho) <= 0; }

  const RoundedRect& shape_;
  int y_;
  int possible_first_ = 0;
  int possible_last_ = 0;
  bool has_straight_ = false;
  double straight_coverage_ = 0;
};

// Blends `colour` with the row's coverage onto the pixels of `area`'s row y
// outside the row's full run [first, last) and outside [skip_first,
// skip_last) (which a later layer covers fully), and fills the rest of the
// run. Equal pixels under an equal coverage blend to equal results, computed
// once.
void paint_layer_row(Canvas& canvas, int y, const Rect& area, const ShapeRow& row, int first, int last, Rgbf colour,
                     int skip_first, int skip_last) {
  int left = 0;
  int right = 0;
  row.possible(area.left, area.right, left, right);
  const auto skipped = [&](int x) { return x >= skip_first && x < skip_last; };
  uint32_t* pixels = canvas.row(y);
  uint32_t last_in = 0;
  uint32_t last_out = 0;
  double last_a = -1;
  const auto blend_span = [&](int from, int to) {
    for (int x = from; x < to; ++x) {
      if (skipped(x)) continue;
      const double a = row.at(x);
      if (!(a > 0)) continue;
      if (a != last_a || pixels[x] != last_in) {
        last_a = a;
        last_in = pixels[x];
        last_out = pack_rgb(a >= 1 ? colour : blend(rgbf(last_in), colour, a));
      }
      pixels[x] = last_out;
    }
  };
  if (first < last) {
    blend_span(left, first);
    blend_span(last, right);
  } else {
    blend_span(left, right);
  }
  const uint32_t packed = pack_rgb(colour);
  if (skip_first >= skip_last) {
    std::fill(pixels + first, pixels + last, packed);
  } else if (first <= skip_first && skip_last <= last) {
    std::fill(pixels + first, pixels + skip_first, packed);
    std::fill(pixels + skip_last, pixels + last, packed);
  } else {
    for (int x = first; x < last; ++x) {
      if (!skipped(x)) pixels[x] = packed;
    }
  }
}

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
  const SparkleSampler sparkle(shape.cx, shape.cy, 0.32 * side);
  const DiagonalGradient shade(tile.left, tile.top, tile.width(), tile.width() + tile.height());
  const Rect area = clipped(grown(tile, 1), buffer);
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const double a = shape.coverage(x, y);
      if (!(a > 0)) continue;
      canvas.blend_onto(x, y, blend(shade.at(x, y), kWhite, sparkle.coverage(x, y)), a);
    }
  }
}

void paint_close_cross(Canvas& canvas, const PixelBuffer& buffer, const Rect& box, const Scale& S) {
  const double cx = (box.left + box.right) / 2.0;
  const double cy = (box.top + box.bottom) / 2.0;
  const double arm = S(5);
  const double half_width = 0.25 * S(3) + 0.5;
  // Coverage is 0 from this distance on; pixels that far from the cross's
  // bounding square or from both diagonals are skipped without measuring.
  const double reach = half_width + 0.5;
  const Rgbf colour = rgbf(kCloseCrossColour);
  const Segment falling(cx - arm, cy - arm, cx + arm, cy + arm);
  const Segment rising(cx - arm, cy + arm, cx + arm, cy - arm);
  const Rect area = clipped(box, buffer);
  for (int y = area.top; y < area.bottom; ++y) {
    const double py = y + 0.5;
    const double ady = std::fabs(py - cy);
    if (ady >= arm + reach) continue;
    for (int x = area.left; x < area.right; ++x) {
      const double px = x + 0.5;
      const double adx = std::fabs(px - cx);
      if (adx >= arm + reach || std::fabs(adx - ady) >= reach * std::numbers::sqrt2) continue;
      const double d = std::sqrt(std::min(falling.distance_squared(px, py), rising.distance_squared(px, py)));
      canvas.blend_onto(x, y, colour, stroke_coverage(d, half_width));
    }
  }
}

// A white card with a one-hairline border: the hairline colour blended with
// the card's coverage, then white with the coverage of the card shrunk by b.
// Painted row by row, both layers at once, so the card's inside is written
// once (white) rather than first in the border colour.
void paint_input_card(Canvas& canvas, const PixelBuffer& buffer, const Rect& card, int b, const Scale& S) {
  const double radius = S(14);
  const RoundedRect border = rounded(card, 0, radius);
  const RoundedRect inside = rounded(card, b, std::max(radius - b, 0.0));
  const Rect area = clipped(grown(card, 1), buffer);
  for (int y = area.top; y < area.bottom; ++y) {
    const ShapeRow border_row(border, y);
    const ShapeRow inside_row(inside, y);
    int border_first = 0;
    int border_last = 0;
    border_row.full_run(area.left, area.right, border_first, border_last);
    int white_first = 0;
    int white_last = 0;
    inside_row.full_run(area.left, area.right, white_first, white_last);
    paint_layer_row(canvas, y, area, border_row, border_first, border_last, rgbf(kHairlineColour), white_first,
                    white_last);
    paint_layer_row(canvas, y, area, inside_row, white_first, white_last, rgbf(kCardColour), 0, 0);
  }
}

void paint_send_disc(Canvas& canvas, const PixelBuffer& buffer, const Rect& disc, int b) {
  const double rho = disc.width() / 2.0;
  const double cx = (disc.left + disc.right) / 2.0;
  const double cy = (disc.top + disc.bottom) / 2.0;
  const double g = 0.45 * rho;
  const double half_width = 0.75 * b;
  // The arrow's strokes cover nothing beyond this box around their ends.
  const double reach = half_width + 0.5;
  const double arrow_left = cx - 0.8 * g - reach;
  const double arrow_right = cx + 0.8 * g + reach;
  const double arrow_top = cy - g - reach;
  const double arrow_bottom = cy + g + reach;
  const Segment shaft(cx, cy - g, cx, cy + g);
  const Segment left_head(cx - 0.8 * g, cy - 0.2 * g, cx, cy - g);
  const Segment right_head(cx + 0.8 * g, cy - 0.2 * g, cx, cy - g);
  const DiagonalGradient shade(disc.left, disc.top, disc.width(), 2.0 * disc.width());
  const Rect area = clipped(disc, buffer);
  for (int y = area.top; y < area.bottom; ++y) {
    const double py = y + 0.5;
    for (int x = area.left; x < area.right; ++x) {
      const double px = x + 0.5;
      const double disc_coverage = rho - std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
      if (!(disc_coverage > 0)) continue;
      Rgbf colour = shade.at(x, y);
      if (px > arrow_left && px < arrow_right && py > arrow_top && py < arrow_bottom) {
        const double d = std::sqrt(std::min({shaft.distance_squared(px, py), left_head.distance_squared(px, py),
                                             right_head.distance_squared(px, py)}));
        colour = blend(colour, kWhite, stroke_coverage(d, half_width));
      }
      canvas.blend_onto(x, y, colour, disc_coverage);
    }
  }
}

}  // namespace

PixelBuffer render_panel_background(int width, int height, int dpi) {
  if (width < 1 || height < 1 || static_cast<int64_t>(width) * height > kMaxPixels) return {};
  PixelBuffer buffer;
  buffer.width = width;
  buffer.height = height;
  buffer.pixels = std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), kBackgroundColour);

  const Scale S{dpi};
  const ChromeGeometry g = chrome_geometry(width, height, dpi);
  const int b = std::max(S(1), 1);
  Canvas canvas(buffer);
  paint_hairlines(canvas, buffer, g.header_height, b);
  paint_logo_tile(canvas, buffer, g.logo_tile);
  paint_close_cross(canvas, buffer, g.close_box, S);
  paint_input_card(canvas, buffer, g.input_card, b, S);
  paint_send_disc(canvas, buffer, g.send_disc, b);
  return buffer;
}

}  // namespace lumaro::render
