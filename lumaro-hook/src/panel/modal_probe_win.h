// A way for the DLL's tests to make the panel or icon window procedure run a
// modal loop on demand, as a menu or a confirmation box will, and so show
// that a detach asked for inside it waits for the procedure to return.
//
// The shipped DLL links modal_probe_off.cpp, which never handles anything;
// the copy of the DLL built for the tests links modal_probe_on.cpp, which
// opens a message box owned by the window for kModalProbeMessageName (sent
// or posted to a panel or icon window) and for kModalProbeKey pressed in a
// panel, and returns once the box is closed.
#pragma once

#include <windows.h>

namespace lumaro::hook {

inline constexpr wchar_t kModalProbeMessageName[] = L"Lumaro.Test.ModalProbe";
inline constexpr WPARAM kModalProbeKey = VK_F24;

// Called by the panel and icon window procedures of an attached panel, on
// its GUI thread; true when the probe took the message.
bool run_modal_probe(HWND own_window, UINT message, WPARAM wparam) noexcept;

}  // namespace lumaro::hook
