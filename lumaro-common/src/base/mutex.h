// A plain exclusive lock that works in every build.
//
// The Windows builds use the win32 thread model of mingw-w64 (the posix model
// leaves a TLS slot behind each time the hook DLL unloads), and that model has
// no std::mutex. On Windows this wraps an SRWLOCK, which needs no clean-up and
// so cannot run code after the hook DLL is unmapped; natively it is std::mutex.
// Never held across a wait.
//
// Take it with MutexLock (or through Guarded), not std::lock_guard: the
// native-clang build checks with -Wthread-safety that every member marked
// GUARDED_BY(m) is touched only with m held, and std::lock_guard hides the
// acquisition from that analysis. Still usable with std::unique_lock where a
// condition variable needs one.
#pragma once

#include <utility>

#include "base/thread_annotations.h"

#ifndef _WIN32
#include <mutex>
#endif

namespace lumaro {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() noexcept ACQUIRE();
  void unlock() noexcept RELEASE();

 private:
#ifdef _WIN32
  void* srw_ = nullptr;  // storage of an SRWLOCK (one pointer, zero = SRWLOCK_INIT)
#else
  std::mutex m_;
#endif
};

// Holds the lock from construction to the end of the scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& m) noexcept ACQUIRE(m) : m_(m) { m_.lock(); }
  ~MutexLock() RELEASE() { m_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& m_;
};

// Holds a value together with the lock that guards it; the only way to reach
// the value is through the accessor returned by lock(), which holds the lock
// for as long as it lives. The analysis sees lock() take this object's lock,
// so locking the same Guarded twice in one scope (a self-deadlock) does not
// compile in the native-clang build.
template <typename T>
class Guarded {
 public:
  class SCOPED_CAPABILITY Access {
   public:
    explicit Access(Guarded& g) noexcept ACQUIRE(g.mutex_) : g_(g) { g_.mutex_.lock(); }
    ~Access() RELEASE() { g_.mutex_.unlock(); }
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;
    // The analysis cannot tie g_.mutex_ to the lock this object holds; an
    // Access exists only while that lock is held.
    T& operator*() noexcept NO_THREAD_SAFETY_ANALYSIS { return g_.value_; }
    T* operator->() noexcept NO_THREAD_SAFETY_ANALYSIS { return &g_.value_; }

   private:
    Guarded& g_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  // The returned Access holds the lock (the analysis follows it to the
  // caller's scope); the body only hands it over.
  Access lock() noexcept ACQUIRE(mutex_) NO_THREAD_SAFETY_ANALYSIS { return Access(*this); }

 private:
  Mutex mutex_;
  T value_ GUARDED_BY(mutex_){};
};

}  // namespace lumaro
