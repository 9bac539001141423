#include "panel/icon_window.h"

#include "attach/entry_scope.h"
#include "attach/module.h"
#include "panel/modal_probe.h"
#include "panel/panel_classes.h"
#include "panel/panel_window.h"

namespace lumaro::hook {
namespace {

// A press and release inside the icon, the press having captured the mouse,
// is a click.
LRESULT on_button_up(HWND window, LPARAM lparam, PanelState* state) {
  const bool had_capture = GetCapture() == window;
  if (had_capture) ReleaseCapture();
  RECT client;
  GetClientRect(window, &client);
  const POINT at = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  if (had_capture && PtInRect(&client, at) && state && !state->detaching) toggle(*state, !state->open);
  return 0;
}

}  // namespace

HWND create_icon_window(PanelState& state) noexcept {
  return CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW, kIconClass, L"Lumaro", WS_POPUP, 0, 0,
                         0, 0, state.target, nullptr, g_module, &state);
}

LRESULT CALLBACK icon_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  EntryScope scope;
  PanelState* state = track_panel_state(window, message, lparam);
  if (state && !state->detaching && run_modal_probe(window, message, wparam)) return 0;
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
      SetCapture(window);
      return 0;
    case WM_LBUTTONUP:
      try {
        return on_button_up(window, lparam, state);
      } catch (...) {
        return 0;  // out of memory for the log line; the click is lost
      }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace lumaro::hook
