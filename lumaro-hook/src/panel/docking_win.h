// Docking of the panel at the right edge of its target window: the strip
// taken from the target's client area (WM_NCCALCSIZE), the panel window laid
// over it, the open/close animation driven by a timer on the target, and the
// target's own messages that move, resize, minimise, activate or rescale it.
// Everything runs on the target's GUI thread, from target_subclass_proc or
// from the panel's and icon's window procedures; `state` is the target's
// live PanelState.
#pragma once

#include <windows.h>

#include <optional>

#include "panel/panel_state_win.h"

namespace lumaro::hook {

// Sets the user's wish and starts (or turns round) the animation.
void toggle(PanelState& state, bool open);

// Wanted strip width from the animation; recalculates the target's frame
// when it changed, then places the panel.
void apply_width(PanelState& state);

// Positions, sizes, shows or hides the panel window, then the icon.
void place_panel(PanelState& state);

// True under Wine (ntdll exports wine_get_version), which needs a few extra
// re-shows of the owned popups.
bool running_on_wine() noexcept;

// The target's message, already passed to the application (`result` is what
// it answered): answers WM_NCCALCSIZE and WM_NCPAINT for the strip and keeps
// the panel docked. Returns the answer to give instead, if any.
std::optional<LRESULT> after_target_message(PanelState& state, UINT message, WPARAM wparam, LPARAM lparam,
                                            LRESULT result);

// WM_NCACTIVATE's wParam as the application should see it: while the user
// is in the panel the caption stays active.
WPARAM nc_activate_wparam(const PanelState& state, WPARAM wparam) noexcept;

}  // namespace lumaro::hook
