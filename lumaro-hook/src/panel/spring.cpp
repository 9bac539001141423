#include "panel/spring.h"

#include <cmath>

namespace lumaro::hook {

double spring_step_seconds(std::optional<double> seconds_since_last) noexcept {
  const double dt = seconds_since_last.value_or(kFirstStepSeconds);
  if (!std::isfinite(dt)) return kMaxStepSeconds;
  // A clock that went backwards would run the spring in reverse.
  if (dt < 0) return 0;
  return dt < kMaxStepSeconds ? dt : kMaxStepSeconds;
}

SpringStep spring_step(SpringState state, double target, double h) noexcept {
  double v = state.v + h * (kSpringStiffness * (target - state.x) - kSpringDamping * state.v);
  double x = state.x + h * v;
  if (!std::isfinite(x) || !std::isfinite(v)) {
    x = target;
    v = 0;
  }
  if (std::fabs(target - x) < kRestTolerance && std::fabs(v) < kRestTolerance) return {{target, 0}, true};
  return {{x, v}, false};
}

}  // namespace lumaro::hook
