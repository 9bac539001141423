// "true" / "false", as the DLL's log lines write flags.
#pragma once

#include <string_view>

namespace lumaro::hook {

constexpr std::string_view bool_text(bool value) noexcept { return value ? "true" : "false"; }

}  // namespace lumaro::hook
