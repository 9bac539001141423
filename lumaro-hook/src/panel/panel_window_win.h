// The panel window: a tool popup owned by the target window, hidden until it
// is placed (panel/docking.h). Its procedure paints it, answers its controls
// and closes the panel from its close box. Created, used and destroyed on the target's GUI thread; it
// reaches its PanelState through its GWLP_USERDATA (panel/panel_state.h).
#pragma once

#include <windows.h>

#include "panel/panel_state_win.h"
#include <optional>

namespace lumaro::hook {

// The panel window for `state` (its owner is state.target), or null when it
// could not be created. The classes must be registered.
HWND create_panel_window(PanelState& state) noexcept;

// Counts itself as an entry of the DLL (attach/entry_scope.h): a detach
// asked for while it runs, also inside a modal loop it enters, waits for it.
LRESULT CALLBACK panel_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

}  // namespace lumaro::hook
