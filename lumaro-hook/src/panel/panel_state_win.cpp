#include "panel/panel_state_win.h"

namespace lumaro::hook {
namespace {

PanelState* stored_state(HWND window) noexcept {
  return reinterpret_cast<PanelState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// A window handle can outlive its window and, in principle, be handed out
// again; only a live window that still points at this state is the panel's.
void destroy_own_window(HWND window, PanelState* state) noexcept {
  if (!window || !IsWindow(window) || stored_state(window) != state) return;
  // Forgotten first, so the window's last messages no longer reach a state
  // that is about to be freed.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

}  // namespace

PanelState* track_panel_state(HWND own_window, UINT message, LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(own_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  PanelState* state = stored_state(own_window);
  if (message == WM_NCDESTROY) {
    // Destroyed along with its owner, the target: the state no longer has
    // this window.
    SetWindowLongPtrW(own_window, GWLP_USERDATA, 0);
    if (state && state->panel == own_window) state->panel = nullptr;
    if (state && state->icon == own_window) state->icon = nullptr;
  }
  return state;
}

void free_panel(PanelState* state) noexcept {
  if (!state) return;
  destroy_own_window(state->panel, state);
  destroy_own_window(state->icon, state);
  delete state;
}

}  // namespace lumaro::hook
