// The status line under the panel's header: what it says and in which colour,
// from the connection and the status the host last reported. Pure; any
// thread. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumaro::hook {

inline constexpr uint32_t kStatusErrorColour = 0xC0392B;    // 0xRRGGBB
inline constexpr uint32_t kStatusOkColour = 0x2F8A4C;
inline constexpr uint32_t kStatusPendingColour = 0x8A8FA3;

struct HeaderStatus {
  bool connected = false;   // the pipe client is connected to the host
  std::string_view status;  // the host's last status text; empty before the first
  bool status_ok = false;   // that status's ok flag
  std::string_view exe;     // the target's executable path (for its display name)
};

struct HeaderText {
  std::string text;
  uint32_t colour = 0;  // 0xRRGGBB
  bool operator==(const HeaderText&) const = default;
};

HeaderText header_text(const HeaderStatus& status);

}  // namespace lumaro::hook
