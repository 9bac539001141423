// The docking arithmetic: how wide the panel is in pixels, how much of the
// target's client area the strip takes at a point of the animation, how much
// a given frame can actually give, and where the panel window goes inside
// the strip. Pure; the Win32 layer feeds it the target's rectangles.
#pragma once

#include <optional>

#include "panel/panel_settings.h"
#include "render/rect.h"

namespace lumaro::hook {

using render::Rect;

// The application always keeps at least this many logical pixels of client width.
inline constexpr int kMinAppClientWidth = 120;

// W: the configured panel width in logical pixels scaled to the DPI.
int panel_width_pixels(int panel_width, int dpi) noexcept;

// The animation's position clamped to [0, 1]; the target when x is not finite.
double strip_progress(double x, double target) noexcept;

// The strip width the panel asks for. Spring: progress·W rounded to the
// nearest pixel, so the application's content follows the spring. Slide: the
// full W from the moment opening starts until closing ends, 0 otherwise, so
// the application is resized only twice and the panel slides inside.
int wanted_strip_width(double x, double target, int full_width, PanelAnimation anim) noexcept;

// What WM_NCCALCSIZE takes for a proposed client rectangle from `left` to
// `right`: the wanted width, but never so much that the application keeps
// less than S(120) pixels; 0 when nothing is wanted.
int reserved_strip_width(int wanted, int client_left, int client_right, int dpi) noexcept;

// The strip itself, right of the client rectangle (both in window
// coordinates): what WM_NCPAINT fills with the background colour so nothing
// stale shows before the panel covers it. Nothing when no strip is reserved.
std::optional<Rect> strip_rect(const Rect& client_in_window, int reserved) noexcept;

// The panel window's screen rectangle for the target's client rectangle in
// screen coordinates (whose right edge is where the strip begins). Slide
// mode moves it right by the part not yet shown. Nothing when no strip is
// reserved or the rectangle would be empty.
std::optional<Rect> panel_rect_in_strip(const Rect& client_on_screen, int reserved, double progress, int full_width,
                                        PanelAnimation anim) noexcept;

}  // namespace lumaro::hook
