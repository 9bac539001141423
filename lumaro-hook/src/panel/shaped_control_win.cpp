#include "panel/shaped_control_win.h"

#include "attach/module_win.h"
#include "attach/subclass_api_win.h"
#include "panel/shaping_scope_win.h"

namespace lumaro::hook {
namespace {

constexpr UINT_PTR kShapedSubclassId = 2;

LRESULT CALLBACK shaped_control_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                     DWORD_PTR) noexcept {
  CodeFrame frame;
  const ShapingScope shaping;
  if (message == WM_NCDESTROY) remove_subclass(control, &shaped_control_proc, kShapedSubclassId);
  return def_subclass_proc(control, message, wparam, lparam);
}

void subclass(HWND window) noexcept {
  if (window) set_subclass(window, &shaped_control_proc, kShapedSubclassId, 0);
}

}  // namespace

void shape_in_scope(HWND control) noexcept {
  if (!control) return;
  subclass(control);
  COMBOBOXINFO parts = {};
  parts.cbSize = sizeof parts;
  if (GetComboBoxInfo(control, &parts)) {
    subclass(parts.hwndList);
    if (parts.hwndItem != control) subclass(parts.hwndItem);
  }
}

}  // namespace lumaro::hook
