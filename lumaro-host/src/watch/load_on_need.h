// Something loaded at its first need rather than at start-up, and kept once
// it has loaded. A load that failed is tried again at the next need, so one
// bad moment (the file missing while an update replaces it, say) does not
// last until the process restarts. Not thread-safe: one owner thread.
#pragma once

namespace lumaro {

// `T` is default-constructible and tells by `loaded()` whether a load gave
// something usable.
template <typename T>
class LoadOnNeed {
 public:
  // The loaded value, loading it first when no load has succeeded yet:
  // `load()` returns a T; `on_retry()` runs before each load that follows a
  // failed one (to say so in the log).
  template <typename Load, typename OnRetry>
  const T& get(Load&& load, OnRetry&& on_retry) {
    if (!value_.loaded()) {
      if (tried_) on_retry();
      value_ = load();
      tried_ = true;
    }
    return value_;
  }

 private:
  T value_{};
  bool tried_ = false;
};

}  // namespace lumaro
