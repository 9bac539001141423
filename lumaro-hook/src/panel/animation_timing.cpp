#include "panel/animation_timing.h"

#include <limits>

namespace lumaro::hook {

void AnimationTiming::add_step() noexcept {
  if (steps < std::numeric_limits<uint32_t>::max()) ++steps;
}

void AnimationTiming::add_recalculation(uint64_t micros) noexcept {
  if (recalculations < std::numeric_limits<uint32_t>::max()) ++recalculations;
  if (micros > longest_us) longest_us = micros;
  const uint64_t room = std::numeric_limits<uint64_t>::max() - total_us;
  total_us = micros > room ? std::numeric_limits<uint64_t>::max() : total_us + micros;
}

uint64_t AnimationTiming::average_us() const noexcept { return recalculations ? total_us / recalculations : 0; }

}  // namespace lumaro::hook
