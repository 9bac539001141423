#include "render/shapes.h"

namespace lumaro::render {
namespace {

// Pixels [first, last) whose samples can fall inside a star of radius r
// centred at c; none when r is not positive.
void sample_span(double c, double r, int& first, int& last) {
  if (!(r > 0) || !std::isfinite(c + r)) {
    first = last = 0;
    return;
  }
  first = static_cast<int>(std::floor(c - r));
  last = static_cast<int>(std::ceil(c + r)) + 1;
}

std::vector<double> sample_roots(int first, int last, double c, double r) {
  std::vector<double> roots;
  roots.reserve(static_cast<size_t>(last - first) * 4);
  for (int p = first; p < last; ++p) {
    for (int i = 0; i < 4; ++i) roots.push_back(std::sqrt(std::fabs(p + (i + 0.5) / 4 - c) / r));
  }
  return roots;
}

}  // namespace

double sparkle_coverage(int x, int y, double cx, double cy, double r) noexcept {
  if (!(r > 0)) return 0;
  // A pixel entirely outside the star's bounding square has no sample inside.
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

DiagonalGradient::DiagonalGradient(int left, int top, int side, double span) : left_(left), top_(top), span_(span) {
  if (side < 1) return;
  colours_.reserve(static_cast<size_t>(side) * 2 - 1);
  for (int k = 0; k < 2 * side - 1; ++k) colours_.push_back(gradient(diagonal_position(left + k, top, left, top, span)));
}

SparkleSampler::SparkleSampler(double cx, double cy, double r) {
  int right = 0;
  int bottom = 0;
  sample_span(cx, r, left_, right);
  sample_span(cy, r, top_, bottom);
  if (left_ < right) columns_ = sample_roots(left_, right, cx, r);
  if (top_ < bottom) rows_ = sample_roots(top_, bottom, cy, r);
}

double SparkleSampler::coverage(int x, int y) const noexcept {
  const int64_t col = static_cast<int64_t>(x) - left_;
  const int64_t row = static_cast<int64_t>(y) - top_;
  if (col < 0 || row < 0 || static_cast<size_t>(col) * 4 >= columns_.size() ||
      static_cast<size_t>(row) * 4 >= rows_.size()) {
    return 0;
  }
  const double* sx = columns_.data() + col * 4;
  const double* sy = rows_.data() + row * 4;
  int inside = 0;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) inside += sx[i] + sy[j] <= 1 ? 1 : 0;
  }
  return inside / 16.0;
}

}  // namespace lumaro::render
