// Move-only owners of Win32 resources, one type per kind, each with its own
// "no resource" value and its own release call. Copy is deleted, reset()
// releases the old value, release() hands it over, and releasing keeps
// GetLastError as it was so callers can still report the failure that made
// them give the resource up.
#pragma once

#include <windows.h>

#include <utility>

namespace lumaro {

// Traits: `type`, `static type invalid()`, `static void close(type)`.
template <typename Traits>
class UniqueAny {
 public:
  using type = typename Traits::type;

  UniqueAny() noexcept = default;
  explicit UniqueAny(type value) noexcept : value_(value) {}
  UniqueAny(UniqueAny&& other) noexcept : value_(other.release()) {}
  UniqueAny& operator=(UniqueAny&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueAny(const UniqueAny&) = delete;
  UniqueAny& operator=(const UniqueAny&) = delete;
  ~UniqueAny() { reset(); }

  type get() const noexcept { return value_; }
  bool valid() const noexcept { return value_ != Traits::invalid() && value_ != type{}; }
  explicit operator bool() const noexcept { return valid(); }

  void reset(type value = Traits::invalid()) noexcept {
    if (valid()) {
      const DWORD saved = GetLastError();
      Traits::close(value_);
      SetLastError(saved);
    }
    value_ = value;
  }
  [[nodiscard]] type release() noexcept { return std::exchange(value_, Traits::invalid()); }

 private:
  type value_ = Traits::invalid();
};

namespace owner_traits {
template <typename T, auto Close>
struct NullInvalid {
  using type = T;
  static type invalid() noexcept { return type{}; }
  static void close(type value) noexcept { Close(value); }
};
struct File {
  using type = HANDLE;
  static type invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(type value) noexcept { CloseHandle(value); }
};
struct Find {
  using type = HANDLE;
  static type invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(type value) noexcept { FindClose(value); }
};
}  // namespace owner_traits

// Events, processes, threads, mutexes, jobs.
using UniqueHandle = UniqueAny<owner_traits::NullInvalid<HANDLE, &CloseHandle>>;
// Files and pipes.
using UniqueFile = UniqueAny<owner_traits::File>;
// FindFirstFileW searches.
using UniqueFindHandle = UniqueAny<owner_traits::Find>;
// SetWindowsHookExW hooks.
using UniqueHook = UniqueAny<owner_traits::NullInvalid<HHOOK, &UnhookWindowsHookEx>>;
// SetWinEventHook hooks.
using UniqueWinEventHook = UniqueAny<owner_traits::NullInvalid<HWINEVENTHOOK, &UnhookWinEvent>>;
// Memory the system allocated with LocalAlloc (FormatMessageW, CommandLineToArgvW).
using UniqueLocalMemory = UniqueAny<owner_traits::NullInvalid<HLOCAL, &LocalFree>>;
// LoadLibraryW / GetModuleHandleExW references.
using UniqueModule = UniqueAny<owner_traits::NullInvalid<HMODULE, &FreeLibrary>>;

}  // namespace lumaro
