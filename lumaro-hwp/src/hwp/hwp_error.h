// The one error of every Hangul automation call, command and reply, with the
// classification that decides the user's text and the worker's reconnect.
// Pure values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/result.h"

namespace lumaro {

enum class HwpErrorKind : uint8_t {
  NotFound,
  Ambiguous,
  Busy,
  Timeout,
  Disconnected,
  InvalidArg,
  Unsupported,
  NoSelection,
  Hwp,
  Com,
};

struct HwpError {
  HwpErrorKind kind = HwpErrorKind::Com;
  std::string message;            // Korean, for the log (and the user, for InvalidArg)
  std::optional<int32_t> hresult;  // when a COM call failed

  bool operator==(const HwpError&) const = default;
};

// "NotFound", "Busy", ...: how logs and diagnostics name a kind.
std::string_view kind_name(HwpErrorKind kind) noexcept;

// The kind a failing HRESULT stands for; anything not known is Com.
HwpErrorKind kind_of_hresult(uint32_t hresult) noexcept;

// "[Busy] message (0x80010001)": an error inside another message.
std::string display_error(const HwpError& error);

// The panel's sentence for an error; logs the error first.
std::string user_message(const HwpError& error);

// A value of T or the HwpError that prevented it.
template <typename T>
using HwpResult = Result<T, HwpError>;

inline HwpError hwp_error(HwpErrorKind kind, std::string message, std::optional<int32_t> hresult = std::nullopt) {
  return HwpError{kind, std::move(message), hresult};
}

}  // namespace lumaro
