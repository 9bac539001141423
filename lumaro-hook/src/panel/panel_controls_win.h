// The panel's child controls and fonts: created once with the panel window,
// fonts rebuilt when the panel's DPI changes, moved to the layout's
// rectangles whenever the panel's size or an optional control changes.
// GUI thread of the target; the controls live in state.ui.
#pragma once

#include <windows.h>

#include "panel/panel_state_win.h"

namespace lumaro::hook {

enum ControlId : int {
  kModelSelectorId = 101,
  kTranscriptId = 102,
  kInputBoxId = 103,
  kSendButtonId = 104,
  kLoginButtonId = 105,
  kPresetSelectorId = 106,
};

inline constexpr int kInputLimit = 16384;  // characters

// Creates the six controls on state.panel (those that fail stay null), the
// fonts for state.dpi, and lays them out.
void create_controls(PanelState& state);

// After a DPI change: new fonts for state.dpi, then layout().
void rebuild_fonts_and_layout(PanelState& state);

// Moves the controls for the panel's full width at its DPI and its current
// client height, shows or hides the optional ones, and invalidates the panel.
void layout(PanelState& state);

// The text in the question box, UTF-8.
std::string input_text(const PanelState& state);

}  // namespace lumaro::hook
