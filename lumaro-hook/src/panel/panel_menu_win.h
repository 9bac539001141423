// The panel's own menu, opened with the right mouse button on the panel's
// header (or the Menu key while the panel has focus outside the input box):
// the switch that masks personal data before a question leaves the PC.
// GUI thread of the target.
#pragma once

#include <windows.h>

#include "panel/panel_state_win.h"

namespace lumaro::hook {

inline constexpr wchar_t kMaskMenuText[] = L"개인정보 가리고 보내기";

// WM_CONTEXTMENU of the panel: `lparam` is the screen point, or -1 when the
// keyboard asked. Runs the menu's modal loop and returns once it is closed.
void show_panel_menu(PanelState& state, LPARAM lparam);

}  // namespace lumaro::hook
