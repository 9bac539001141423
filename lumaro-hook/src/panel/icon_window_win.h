// The caption icon: a small layered popup owned by the target window that
// never takes activation; a click on it opens or closes the panel. Created,
// used and destroyed on the target's GUI thread; it reaches its PanelState
// through its GWLP_USERDATA (panel/panel_state.h).
#pragma once

#include <windows.h>

#include "panel/panel_state_win.h"

namespace lumaro::hook {

// The icon window for `state` (its owner is state.target), or null when it
// could not be created. The classes must be registered.
HWND create_icon_window(PanelState& state) noexcept;

// Positions the icon on the target's caption, renders its image when its
// size changed, and shows it above the target; hides it while the target is
// hidden or minimised or the panel is going. Logs a change of placement
// method.
void place_icon(PanelState& state);

// Counts itself as an entry of the DLL (attach/entry_scope.h), like the
// panel's procedure.
LRESULT CALLBACK icon_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

}  // namespace lumaro::hook
