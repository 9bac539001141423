// One attached target window's panel. Created at attach on the target's GUI
// thread, owned through the target's subclass (it is the subclass reference
// data) and freed by free_panel at release, on that same thread. The panel
// and icon windows reach it directly: the pointer travels in CreateWindowExW's
// lpCreateParams and stays in the window's GWLP_USERDATA until free_panel
// clears it.
#pragma once

#include <windows.h>

#include "panel/panel_settings.h"

namespace lumaro::hook {

// Timers the panel sets on its target window; release kills them.
inline constexpr UINT_PTR kAnimationTimerId = 0x5A1D0001;
inline constexpr UINT_PTR kReshowTimerId = 0x5A1D0002;

struct PanelState {
  HWND target = nullptr;  // also the panel's "w"
  PanelSettings settings;
  UINT dpi = 96;
  HWND panel = nullptr;  // either window may be missing if creation failed
  HWND icon = nullptr;
  bool detaching = false;
  bool open = false;
  int wanted_width = 0;    // strip width the panel asks for, pixels
  int reserved_width = 0;  // strip width the last frame calculation took
};

// For the window procedures of the panel and the icon: records the state at
// WM_NCCREATE (from lpCreateParams) and forgets it at WM_NCDESTROY, and
// returns the window's state, or null once the panel is being freed.
PanelState* track_panel_state(HWND own_window, UINT message, LPARAM lparam) noexcept;

// Frees everything the panel owns, whether or not its target still exists:
// each of its windows that still exists and still belongs to this state is
// destroyed (a destroyed target has taken them along already), then the
// state itself. Call only when no frame of the DLL uses the state any more.
void free_panel(PanelState* state) noexcept;

}  // namespace lumaro::hook
