#include "panel/strip_animation.h"

#include "panel/strip.h"

namespace lumaro::hook {

bool StripAnimation::toggle(bool open, uint64_t now_us) noexcept {
  open_ = open;
  target_ = open ? 1.0 : 0.0;
  if (running_) return false;
  running_ = true;
  start_us_ = now_us;
  last_step_us_ = now_us;
  timing = {};
  return true;
}

void StripAnimation::timer_failed() noexcept { finish_now(); }

bool StripAnimation::step(uint64_t now_us) noexcept {
  std::optional<double> since_last;
  if (last_step_us_) {
    // A clock read out of order counts as no time passed.
    since_last = now_us >= *last_step_us_ ? static_cast<double>(now_us - *last_step_us_) / 1e6 : 0.0;
  }
  last_step_us_ = now_us;
  const SpringStep next = spring_step(spring_, target_, spring_step_seconds(since_last));
  spring_ = next.state;
  timing.add_step();
  if (next.finished) running_ = false;
  return next.finished;
}

void StripAnimation::finish_now() noexcept {
  spring_ = {target_, 0};
  running_ = false;
}

double StripAnimation::progress() const noexcept { return strip_progress(spring_.x, target_); }

int StripAnimation::wanted_width(int full_width, PanelAnimation anim) const noexcept {
  return wanted_strip_width(spring_.x, target_, full_width, anim);
}

uint64_t StripAnimation::elapsed_ms(uint64_t now_us) const noexcept {
  return now_us >= start_us_ ? (now_us - start_us_) / 1000 : 0;
}

}  // namespace lumaro::hook
