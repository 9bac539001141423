// The panel's controls lay out text by themselves: a rich edit or an edit
// paints, wraps and places the caret, a button or a combo box draws its
// label, and each builds and frees its font data as it is created, resized
// and destroyed. Under Wine that layout shares the process's caches with
// every other GUI thread (panel/shaping_scope_win.h), so all of it has to
// happen inside the shaping scope, not only what the panel's own code asks.
#pragma once

#include <windows.h>

namespace lumaro::hook {

// From now until its destruction, every message `control` handles runs
// inside a ShapingScope; for a combo box, also its drop-down list and its
// edit field. Call it right after creating the control, inside a scope. It
// takes the control's GWLP_USERDATA for itself.
void shape_in_scope(HWND control) noexcept;

}  // namespace lumaro::hook
