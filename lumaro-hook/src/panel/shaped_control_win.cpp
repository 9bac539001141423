#include "panel/shaped_control_win.h"

#include "attach/module_win.h"
#include "panel/shaping_scope_win.h"

namespace lumaro::hook {
namespace {

// The control's own procedure is kept in its GWLP_USERDATA, which the system's
// controls leave to their owner. Read from the window itself, it costs no
// look-up: a transcript takes tens of messages per appended piece of answer,
// and comctl32's subclassing (a window property fetched twice per message,
// a server call each under Wine) made a flood of them several times slower.
LRESULT CALLBACK shaped_control_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  CodeFrame frame;
  const auto own = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_USERDATA));
  const ShapingScope shaping;
  return own ? CallWindowProcW(own, control, message, wparam, lparam)
             : DefWindowProcW(control, message, wparam, lparam);
}

void wrap(HWND window) noexcept {
  if (!window) return;
  const LONG_PTR own = GetWindowLongPtrW(window, GWLP_WNDPROC);
  if (!own || own == reinterpret_cast<LONG_PTR>(&shaped_control_proc)) return;
  SetWindowLongPtrW(window, GWLP_USERDATA, own);
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&shaped_control_proc));
}

}  // namespace

void shape_in_scope(HWND control) noexcept {
  if (!control) return;
  wrap(control);
  COMBOBOXINFO parts = {};
  parts.cbSize = sizeof parts;
  if (GetComboBoxInfo(control, &parts)) {
    wrap(parts.hwndList);
    if (parts.hwndItem != control) wrap(parts.hwndItem);
  }
}

}  // namespace lumaro::hook
