#include "panel/strip.h"

#include <algorithm>
#include <cmath>

#include "render/scale.h"

namespace lumaro::hook {

int panel_width_pixels(int panel_width, int dpi) noexcept { return render::scale_length(panel_width, dpi); }

double strip_progress(double x, double target) noexcept {
  if (!std::isfinite(x)) x = target;
  return std::clamp(x, 0.0, 1.0);
}

int wanted_strip_width(double x, double target, int full_width, PanelAnimation anim) noexcept {
  const double p = strip_progress(x, target);
  if (anim == PanelAnimation::slide) return p > 0.0005 || target > 0.5 ? full_width : 0;
  return static_cast<int>(std::lround(p * full_width));
}

int reserved_strip_width(int wanted, int client_left, int client_right, int dpi) noexcept {
  if (wanted < 1) return 0;
  const int64_t room = static_cast<int64_t>(client_right) - (static_cast<int64_t>(client_left) + render::scale_length(kMinAppClientWidth, dpi));
  return static_cast<int>(std::min<int64_t>(wanted, std::max<int64_t>(0, room)));
}

std::optional<Rect> strip_rect(const Rect& client_in_window, int reserved) noexcept {
  if (reserved <= 0) return std::nullopt;
  const Rect strip{client_in_window.right, client_in_window.top, client_in_window.right + reserved,
                   client_in_window.bottom};
  if (strip.empty()) return std::nullopt;
  return strip;
}

std::optional<Rect> panel_rect_in_strip(const Rect& client_on_screen, int reserved, double progress, int full_width,
                                        PanelAnimation anim) noexcept {
  if (reserved <= 0) return std::nullopt;
  const int strip_left = client_on_screen.right;
  int left = strip_left;
  if (anim == PanelAnimation::slide) {
    const long hidden = std::lround((1.0 - progress) * full_width);
    left += static_cast<int>(std::clamp<long>(hidden, 0, reserved));
  }
  const Rect panel{left, client_on_screen.top, strip_left + reserved, client_on_screen.bottom};
  if (panel.empty()) return std::nullopt;
  return panel;
}

}  // namespace lumaro::hook
