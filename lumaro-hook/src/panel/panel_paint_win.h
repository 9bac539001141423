// Painting of the panel window and its owner-drawn send button. The window
// is double-buffered: background image (rendered once per size and DPI and
// kept per GUI thread), title and status line go into a memory bitmap that is
// copied to the screen in one BitBlt. GUI thread of the target.
#pragma once

#include <windows.h>

#include "panel/panel_state_win.h"

namespace lumaro::hook {

// WM_PAINT of the panel window.
void paint_panel(PanelState& state, HWND panel) noexcept;

// WM_DRAWITEM of the send button.
void draw_send_button(PanelState& state, const DRAWITEMSTRUCT& item) noexcept;

}  // namespace lumaro::hook
