// What one open/close animation cost: its steps and the time the target spent
// recalculating its frame (its full re-layout, the expensive part), for the
// log line at the animation's end. Reset when an animation starts. Pure; kept
// in PanelState on the target's GUI thread.
#pragma once

#include <cstdint>

namespace lumaro::hook {

struct AnimationTiming {
  uint32_t steps = 0;
  uint32_t recalculations = 0;
  uint64_t longest_us = 0;
  uint64_t total_us = 0;  // saturates instead of wrapping

  void add_step() noexcept;
  void add_recalculation(uint64_t micros) noexcept;
  uint64_t average_us() const noexcept;  // 0 when nothing was recalculated
};

}  // namespace lumaro::hook
