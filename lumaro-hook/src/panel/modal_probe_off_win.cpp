#include "panel/modal_probe_win.h"

namespace lumaro::hook {

bool run_modal_probe(HWND, UINT, WPARAM) noexcept { return false; }

}  // namespace lumaro::hook
