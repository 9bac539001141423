// Runs a clean-up when the scope ends, on every path out of it, unless
// release() was called first (the usual shape: acquire several things in a
// row, release the guard once all of them succeeded). Moving hands the
// clean-up over; it runs once, from whichever guard holds it last. For a
// resource that has an owner type, use the owner instead.
#pragma once

#include <type_traits>
#include <utility>

namespace lumaro {

template <typename F>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(F clean_up) noexcept(std::is_nothrow_move_constructible_v<F>)
      : clean_up_(std::move(clean_up)) {}
  ScopeExit(ScopeExit&& other) noexcept(std::is_nothrow_move_constructible_v<F>)
      : clean_up_(std::move(other.clean_up_)), armed_(std::exchange(other.armed_, false)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ScopeExit& operator=(ScopeExit&&) = delete;
  ~ScopeExit() {
    if (armed_) clean_up_();
  }

  // The clean-up will not run.
  void release() noexcept { armed_ = false; }

 private:
  F clean_up_;
  bool armed_ = true;
};

}  // namespace lumaro
