// Window handles to and from the wire's window ids (see window_protocol.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/hex.h"
#include "ipc/window_protocol.h"

namespace lumaro {

inline WindowId window_id(HWND window) noexcept {
  return window_id_from_handle_value(reinterpret_cast<uintptr_t>(window));
}

inline HWND window_handle(WindowId id) noexcept {
  return reinterpret_cast<HWND>(static_cast<intptr_t>(handle_value_from_window_id(id)));
}

// "0x1a2b": a window as the log writes it.
inline std::string hex_window(HWND window) { return hex_text(window_id(window)); }

}  // namespace lumaro
