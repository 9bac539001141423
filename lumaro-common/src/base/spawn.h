// Detached worker threads for the portable engine. Windows uses CreateThread (the win32 thread model has no
// std::thread); native builds use std::thread.
#pragma once

#include <functional>

namespace lumaro {

// Runs `work` on a new detached thread. False when no thread could start.
bool spawn_detached(std::function<void()> work) noexcept;

}  // namespace lumaro
