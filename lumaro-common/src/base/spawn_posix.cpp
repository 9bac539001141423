#include <thread>

#include "base/spawn.h"

namespace lumaro {

bool spawn_detached(std::function<void()> work) noexcept {
  try {
    std::thread(std::move(work)).detach();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace lumaro
