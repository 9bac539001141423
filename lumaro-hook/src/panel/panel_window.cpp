#include "panel/panel_window.h"

#include <string>

#include "attach/bool_text.h"
#include "attach/entry_scope.h"
#include "attach/module.h"
#include "ipc/window_handle_win.h"
#include "log/log.h"
#include "panel/modal_probe.h"
#include "panel/panel_classes.h"

namespace lumaro::hook {

HWND create_panel_window(PanelState& state) noexcept {
  return CreateWindowExW(WS_EX_TOOLWINDOW, kPanelClass, L"Lumaro", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, 0,
                         state.target, nullptr, g_module, &state);
}

void toggle(PanelState& state, bool open) {
  state.open = open;
  log_line("열림=" + std::string(bool_text(open)) + " hwnd=" + hex_window(state.target) + " 방식 " +
           std::string(animation_name(state.settings.anim)));
}

LRESULT CALLBACK panel_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  EntryScope scope;
  PanelState* state = track_panel_state(window, message, lparam);
  if (state && !state->detaching && run_modal_probe(window, message, wparam)) return 0;
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace lumaro::hook
