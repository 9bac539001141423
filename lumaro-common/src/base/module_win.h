// Facts about loaded modules: a module's file path, and functions that only
// newer systems export, looked up at run time so the binaries still start on
// older Windows and on Wine.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "base/result.h"

namespace lumaro {

// Full path of `module` (null: the process's executable), however long.
Result<std::wstring> module_path(HMODULE module = nullptr);

// The export `name` of an already loaded system module, or null when the
// module or the export is absent. `FnPtr` is the function pointer type, e.g.
// UINT(WINAPI*)(HWND). Callers that look it up often keep it in a LazyExport.
template <typename FnPtr>
FnPtr optional_export(const wchar_t* module, const char* name) noexcept {
  HMODULE loaded = GetModuleHandleW(module);
  if (!loaded) return nullptr;
  return reinterpret_cast<FnPtr>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
}

// An optional export looked up on first use and kept. Declared as a
// function-local `static constinit LazyExport<...>`: constant initialisation
// needs no C++ static guard. A guarded static would make the statically
// linked runtime create a semaphore on the first guard and never close it,
// one handle lost each time a target application maps the panel DLL.
// Racing first callers each resolve and store the same pointer; no lock.
template <typename FnPtr>
class LazyExport {
 public:
  using Resolver = FnPtr (*)() noexcept;

  // `resolve` finds the export (null when absent), usually with optional_export.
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

}  // namespace lumaro
