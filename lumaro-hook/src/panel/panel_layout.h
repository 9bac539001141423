// Where every control and painted element of the panel goes, as a pure
// function of the panel's full width W (the configured width scaled to the
// DPI, not the current window width, which is smaller while the panel
// slides), its client height H, the DPI and which optional controls show.
// The Win32 layer moves the controls to these rectangles; tests check them
// natively. Pure values; any thread.
#pragma once

#include <optional>

#include "apps/target_app.h"
#include "render/rect.h"

namespace lumaro::hook {

using render::Rect;

struct PanelLayoutOptions {
  bool login_button = false;     // the login button is shown (see login_button.h)
  bool preset_selector = false;  // the target kind offers presets (shows_preset_selector)
  bool operator==(const PanelLayoutOptions&) const = default;
};

struct PanelLayout {
  Rect logo_tile;       // painted
  Rect title;           // painted text
  Rect close_box;       // painted; closes the panel
  Rect model_selector;  // combo box 101, its drop-down list's height included
  Rect status_line;     // painted text
  std::optional<Rect> login_button;     // button 105, when shown
  Rect transcript;                      // rich edit 102; never of negative height
  std::optional<Rect> preset_selector;  // combo box 106 (list height included), when shown
  Rect input_card;      // painted
  Rect input_box;       // edit 103
  Rect send_button;     // button 104
  bool operator==(const PanelLayout&) const = default;
};

// Presets are offered only where they mean something for the document:
// EditControl, Hangul and Office targets.
bool shows_preset_selector(TargetKind kind) noexcept;

// Rectangles may be empty or reach outside the panel when H or W are too
// small; MoveWindow turns negative sizes into 0.
PanelLayout panel_layout(int width, int height, int dpi, PanelLayoutOptions options) noexcept;

}  // namespace lumaro::hook
