// An optional system export looked up on first use and kept, for exports the
// DLL calls again and again. Declared as a function-local
// `static constinit LazyExport<...>`: constant initialisation needs no C++
// static guard. A guarded static would make the statically linked runtime
// create a semaphore on the first guard and never close it, one handle lost
// each time a target maps the DLL.
//
// Racing first callers each resolve and store the same pointer; no lock.
#pragma once

#include <atomic>

namespace lumaro::hook {

template <typename FnPtr>
class LazyExport {
 public:
  using Resolver = FnPtr (*)() noexcept;

  // `resolve` finds the export (null when absent), usually through
  // optional_export from base/module_win.h.
  constexpr explicit LazyExport(Resolver resolve) noexcept : resolve_(resolve) {}
  LazyExport(const LazyExport&) = delete;
  LazyExport& operator=(const LazyExport&) = delete;

  // The export, or null when this system does not have it.
  FnPtr get() noexcept {
    if (!resolved_.load(std::memory_order_acquire)) {
      fn_.store(resolve_(), std::memory_order_relaxed);
      resolved_.store(true, std::memory_order_release);
    }
    return fn_.load(std::memory_order_relaxed);
  }

 private:
  Resolver resolve_;
  std::atomic<FnPtr> fn_{nullptr};
  std::atomic<bool> resolved_{false};
};

}  // namespace lumaro::hook
