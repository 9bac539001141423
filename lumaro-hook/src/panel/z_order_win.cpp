#include "panel/z_order_win.h"

namespace lumaro::hook {

bool is_above(HWND popup, HWND target) noexcept {
  HWND w = target;
  for (int i = 0; i < 256; ++i) {
    w = GetWindow(w, GW_HWNDPREV);
    if (!w) return false;
    if (w == popup) return true;
  }
  return false;
}

HWND window_before(HWND target) noexcept {
  HWND before = GetWindow(target, GW_HWNDPREV);
  return before ? before : HWND_TOP;
}

}  // namespace lumaro::hook
