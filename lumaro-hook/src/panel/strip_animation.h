// The open/close animation of one panel: the user's wish, the spring toward
// it, and the bookkeeping of a running animation (its instants, steps and
// cost). The Win32 layer owns the timer and the clock and calls in: toggle
// on a click, step on each timer tick, finish_now on minimise; it then
// applies wanted_width to the target's frame. Pure; kept in PanelState and
// used only on the target's GUI thread. Instants are monotonic microseconds.
#pragma once

#include <cstdint>
#include <optional>

#include "panel/animation_timing.h"
#include "panel/panel_settings.h"
#include "panel/spring.h"

namespace lumaro::hook {

class StripAnimation {
 public:
  // Sets the wish (target 1 open, 0 closed). Returns true when no animation
  // was running: one starts now, and the caller starts the tick timer (and
  // calls timer_failed if it cannot). During an animation only the target
  // changes, and the spring turns around from where it is.
  bool toggle(bool open, uint64_t now_us) noexcept;

  // Without a timer there is no animation: the panel jumps to the target.
  void timer_failed() noexcept;

  // One tick. Returns true when the animation came to rest (exactly at its
  // target); the caller then stops the timer.
  bool step(uint64_t now_us) noexcept;

  // Minimising ends a running animation at its target at once.
  void finish_now() noexcept;

  bool open() const noexcept { return open_; }
  bool running() const noexcept { return running_; }
  double target() const noexcept { return target_; }
  const SpringState& spring() const noexcept { return spring_; }
  double progress() const noexcept;  // position clamped to [0, 1]
  int wanted_width(int full_width, PanelAnimation anim) const noexcept;
  // Milliseconds since the animation started (0 before any).
  uint64_t elapsed_ms(uint64_t now_us) const noexcept;

  AnimationTiming timing;  // of the running (or last) animation; reset at its start

 private:
  bool open_ = false;
  double target_ = 0;
  SpringState spring_;
  bool running_ = false;
  uint64_t start_us_ = 0;
  std::optional<uint64_t> last_step_us_;
};

}  // namespace lumaro::hook
