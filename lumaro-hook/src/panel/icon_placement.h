// Where the round caption icon goes on the target's title bar. Three methods,
// chosen from what the target and the system tell: beside DWM's caption
// buttons (the normal case), or, for a target with its own low title bar or
// when DWM has no button bounds, a fixed offset from the window's top-right
// corner (inside the monitor's work area when maximised). Pure; the Win32
// layer gathers the inputs.
#pragma once

#include <optional>
#include <string_view>

#include "render/rect.h"

namespace lumaro::hook {

using render::Rect;

enum class IconMethod {
  caption_buttons = 1,  // beside DWM's caption buttons
  own_title_bar = 2,    // caption lower than S(32): a custom title bar
  no_dwm_bounds = 3,    // DWM gave no (or an empty) button rectangle
};

// For the log line: "DWM 캡션 버튼 기준", "자체 제목표시줄 대체 위치", "DWM 값 없음 대체 위치".
std::string_view icon_method_text(IconMethod method) noexcept;

// The icon's side in pixels: S(24).
int icon_size(int dpi) noexcept;

// Whether DWM need be asked at all: only when the caption (client top −
// window top) is at least S(32) high.
bool caption_tall_enough(const Rect& window, const Rect& client, int dpi) noexcept;

struct IconPlacementInput {
  Rect window;  // the target's window rectangle, screen coordinates
  Rect client;  // its client rectangle, screen coordinates
  int dpi = 96;
  // DWMWA_CAPTION_BUTTON_BOUNDS relative to the window; nullopt when the
  // call failed or was not made.
  std::optional<Rect> caption_buttons;
  bool maximised = false;
  std::optional<Rect> work_area;  // the nearest monitor's, when known
};

struct IconPlacement {
  IconMethod method = IconMethod::caption_buttons;
  Rect rect;  // screen coordinates, icon_size × icon_size
  bool operator==(const IconPlacement&) const = default;
};

IconPlacement place_icon_rect(const IconPlacementInput& input) noexcept;

}  // namespace lumaro::hook
