#include "conversation/link_clicks.h"

#include <cstdlib>

namespace lumaro::hook {

bool LinkClicks::repeats_last_press(const LinkPress& p, const DoubleClickLimits& limits) const noexcept {
  if (p.system_double) return true;
  if (!last_press_ || last_press_->link != p.link) return false;
  return static_cast<uint32_t>(p.time_ms - last_press_->time_ms) < limits.time_ms &&
         std::abs(p.x - last_press_->x) < limits.width / 2 && std::abs(p.y - last_press_->y) < limits.height / 2;
}

void LinkClicks::press(const LinkPress& p, const DoubleClickLimits& limits) noexcept {
  // Each press of a quick series counts from the one before, so a triple
  // click is one click too.
  pressed_ = repeats_last_press(p, limits) ? -1 : p.link;
  last_press_ = p;
}

bool LinkClicks::release(long link) noexcept {
  const bool clicked = pressed_ >= 0 && pressed_ == link;
  pressed_ = -1;
  return clicked;
}

}  // namespace lumaro::hook
