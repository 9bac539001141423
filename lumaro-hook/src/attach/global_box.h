// A process-wide value that lives on the heap between its first use and an
// explicit release(). The box itself is a raw pointer and an SRWLOCK, so it
// is constant-initialised and has no destructor: nothing of it can run while
// the DLL is being unmapped, and the unload thread frees the heap part before
// the module reference goes.
#pragma once

#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace lumaro::hook {

template <typename T>
class GlobalBox {
 public:
  // Holds the box's lock for as long as it lives, like Guarded's; the value
  // is reached only through it.
  class SCOPED_CAPABILITY Access {
   public:
    explicit Access(GlobalBox& box) noexcept ACQUIRE(box.mutex_) : box_(box) { box_.mutex_.lock(); }
    ~Access() RELEASE() { box_.mutex_.unlock(); }
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;
    // The value, created on first use. The analysis cannot tie box_.mutex_
    // to the lock this object holds; an Access exists only while it is held.
    T& operator*() NO_THREAD_SAFETY_ANALYSIS {
      if (!box_.value_) box_.value_ = new T();
      return *box_.value_;
    }
    T* operator->() { return &**this; }
    // The value when it exists, else null; creates nothing.
    T* existing() const noexcept NO_THREAD_SAFETY_ANALYSIS { return box_.value_; }

   private:
    GlobalBox& box_;
  };

  constexpr GlobalBox() = default;
  GlobalBox(const GlobalBox&) = delete;
  GlobalBox& operator=(const GlobalBox&) = delete;

  // The returned Access holds the lock (the analysis follows it to the
  // caller's scope); the body only hands it over.
  Access lock() noexcept ACQUIRE(mutex_) NO_THREAD_SAFETY_ANALYSIS { return Access(*this); }

  // Frees the value when `may_go` (called under the lock) agrees.
  template <typename F>
  void release_if(F&& may_go) EXCLUDES(mutex_) {
    T* doomed = nullptr;
    {
      MutexLock hold(mutex_);
      if (value_ && may_go(*value_)) {
        doomed = value_;
        value_ = nullptr;
      }
    }
    delete doomed;
  }

  void release() EXCLUDES(mutex_) {
    release_if([](const T&) { return true; });
  }

 private:
  Mutex mutex_;
  T* value_ GUARDED_BY(mutex_) = nullptr;
};

}  // namespace lumaro::hook
