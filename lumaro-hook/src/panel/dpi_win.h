// The DPI a window is shown at, for sizing the panel. Any thread.
#pragma once

#include <windows.h>

namespace lumaro::hook {

// GetDpiForWindow where the system has it (Windows 10 1607 on), else 96.
UINT window_dpi(HWND window) noexcept;

}  // namespace lumaro::hook
