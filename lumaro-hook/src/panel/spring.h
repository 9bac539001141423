// The open/close animation's physics: a damped spring pulling the position x
// toward the target T (1 open, 0 closed), stepped with semi-implicit Euler.
// It is slightly under-damped, so opening overshoots a little; the strip
// width clamps the position to [0, 1], so the overshoot never shows as a
// strip wider than the panel. Pure; the caller keeps the state (in
// PanelState, on the target's GUI thread).
#pragma once

#include <optional>

namespace lumaro::hook {

inline constexpr double kSpringStiffness = 210.0;
inline constexpr double kSpringDamping = 20.867584;
// A step never covers more than this, so a stalled message loop cannot make
// the spring jump; a first step without a previous instant counts as a tick.
inline constexpr double kMaxStepSeconds = 0.032;
inline constexpr double kFirstStepSeconds = 0.016;
// At rest when both the distance to the target and the speed are below this.
inline constexpr double kRestTolerance = 0.001;
inline constexpr unsigned kAnimationTickMs = 16;

struct SpringState {
  double x = 0;  // position, 0 closed, 1 open; may leave [0, 1] while moving
  double v = 0;  // velocity per second
  bool operator==(const SpringState&) const = default;
};

struct SpringStep {
  SpringState state;
  bool finished = false;  // at rest: state is exactly (T, 0)
};

// The step length for `seconds_since_last` (nullopt on the first step):
// at most kMaxStepSeconds, kMaxStepSeconds when not finite, never negative.
double spring_step_seconds(std::optional<double> seconds_since_last) noexcept;

// One step of length h toward target. A state that stops being finite
// snaps to the target.
SpringStep spring_step(SpringState state, double target, double h) noexcept;

}  // namespace lumaro::hook
