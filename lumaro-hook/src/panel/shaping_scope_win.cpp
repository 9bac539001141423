#include "panel/shaping_scope_win.h"

#include <windows.h>

#include <atomic>

#include "base/module_win.h"
#include "base/mutex.h"

namespace lumaro::hook {
namespace {

// Constant-initialised and without destructors, like the DLL's other
// process-wide state: nothing here runs while the image is unmapped.
constinit Mutex g_shaping;
// The thread inside the outermost scope (0: none) and its nesting depth,
// which only that thread touches.
constinit std::atomic<DWORD> g_owner{0};
constinit int g_depth = 0;

bool shaping_shared_between_threads() noexcept {
  using VersionFn = const char*(CDECL*)();
  static constinit LazyExport<VersionFn> version(
      []() noexcept { return optional_export<VersionFn>(L"ntdll.dll", "wine_get_version"); });
  return version.get() != nullptr;
}

}  // namespace

ShapingScope::ShapingScope() noexcept : held_(shaping_shared_between_threads()) {
  if (!held_) return;
  const DWORD me = GetCurrentThreadId();
  if (g_owner.load(std::memory_order_relaxed) == me) {
    ++g_depth;
    return;
  }
  g_shaping.lock();
  g_owner.store(me, std::memory_order_relaxed);
  g_depth = 1;
}

ShapingScope::~ShapingScope() {
  if (!held_) return;
  if (--g_depth > 0) return;
  g_owner.store(0, std::memory_order_relaxed);
  g_shaping.unlock();
}

bool ShapingScope::held_by_this_thread() noexcept {
  return g_owner.load(std::memory_order_relaxed) == GetCurrentThreadId();
}

ShapingPause::ShapingPause() noexcept {
  if (!ShapingScope::held_by_this_thread()) return;
  depth_ = g_depth;
  g_depth = 0;
  g_owner.store(0, std::memory_order_relaxed);
  g_shaping.unlock();
}

ShapingPause::~ShapingPause() {
  if (depth_ == 0) return;
  g_shaping.lock();
  g_owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
  g_depth = depth_;
}

}  // namespace lumaro::hook
