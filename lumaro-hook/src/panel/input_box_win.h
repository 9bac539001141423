// The question box's keys: Enter asks the panel to send (by posting
// "Lumaro.Ui.v1" with wParam 1 to it), Shift+Enter inserts a line break, and
// the box wants every key so dialog navigation never takes them. A comctl32
// subclass (id 1) on the edit control, removed when the control goes. GUI
// thread of the target.
#pragma once

#include <windows.h>

namespace lumaro::hook {

inline constexpr UINT_PTR kInputSubclassId = 1;

// Subclasses the edit control; the panel window is the subclass's data.
void subclass_input_box(HWND input, HWND panel) noexcept;

}  // namespace lumaro::hook
