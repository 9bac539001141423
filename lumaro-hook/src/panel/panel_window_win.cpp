#include "panel/panel_window_win.h"

#include <string>

#include "attach/entry_scope.h"
#include "attach/module_win.h"
#include "attach/registered_messages_win.h"
#include "ipc/window_handle_win.h"
#include "panel/conversation_view_win.h"
#include "panel/docking_win.h"
#include "panel/modal_probe_win.h"
#include "panel/panel_classes_win.h"
#include "panel/panel_controls_win.h"
#include "panel/panel_menu_win.h"
#include "panel/panel_paint_win.h"
#include "panel/shaping_scope_win.h"
#include "render/chrome_geometry.h"
#include "render/colours.h"
#include "panel/strip.h"
#include "panel/z_order_win.h"

namespace lumaro::hook {
namespace {

void on_activate(PanelState& state, WPARAM wparam, LPARAM lparam) {
  if (LOWORD(wparam) != WA_INACTIVE) {
    state.panel_active = true;
    if (state.ui.input) SetFocus(state.ui.input);
    return;
  }
  state.panel_active = false;
  // The target's caption went on looking active while the user was here;
  // now that another window takes over it must look inactive, unless that
  // window is the target itself.
  if (reinterpret_cast<HWND>(lparam) != state.target) SendMessageW(state.target, WM_NCACTIVATE, FALSE, 0);
}

bool in_close_box(const PanelState& state, LPARAM lparam) noexcept {
  RECT client;
  GetClientRect(state.panel, &client);
  const int dpi = static_cast<int>(state.dpi);
  return render::close_box_hit(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)),
                               panel_width_pixels(state.settings.panel_width, dpi), client.bottom, dpi);
}

std::optional<LRESULT> handle(PanelState& state, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint_panel(state, window);
      return 0;
    case WM_SIZE:
      layout(state);
      return 0;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (wparam != kSendButtonId || !item) return std::nullopt;
      draw_send_button(state, *item);
      return TRUE;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      SetBkColor(reinterpret_cast<HDC>(wparam), RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case WM_LBUTTONUP:
      if (in_close_box(state, lparam)) toggle(state, false);
      return 0;
    case WM_CONTEXTMENU:
      show_panel_menu(state, lparam);
      return 0;
    case WM_MOUSEACTIVATE:
      state.panel_active = true;
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      on_activate(state, wparam, lparam);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == kSendButtonId && HIWORD(wparam) == BN_CLICKED) send_question(state);
      if (LOWORD(wparam) == kLoginButtonId && HIWORD(wparam) == BN_CLICKED) on_login(state);
      if (LOWORD(wparam) == kModelSelectorId && HIWORD(wparam) == CBN_SELCHANGE) on_model_selected(state);
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (!header || header->idFrom != kTranscriptId || header->code != EN_LINK) return std::nullopt;
      on_transcript_link(state, *reinterpret_cast<const ENLINK*>(lparam));
      return 0;
    }
    case WM_TIMER:
      if (wparam != kCatchUpTimerId) return std::nullopt;
      KillTimer(window, kCatchUpTimerId);
      on_pipe_message(state);
      return 0;
    default:
      if (message == ui_message() && message != 0 && wparam == kUiSend) {
        send_question(state);
        return 0;
      }
      if (message == ui_message() && message != 0 && wparam == kUiCatchUp) {
        on_pipe_message(state);
        return 0;
      }
      return std::nullopt;
  }
}

}  // namespace

HWND create_panel_window(PanelState& state) noexcept {
  return CreateWindowExW(WS_EX_TOOLWINDOW, kPanelClass, L"Lumaro", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, 0,
                         state.target, nullptr, g_module, &state);
}

LRESULT CALLBACK panel_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  EntryScope scope;
  // A control's message (a click, a key, its painting) holds the shaping
  // scope; what the panel does about it does not. Its own text layout takes
  // the scope again where it happens.
  const ShapingPause pause;
  PanelState* state = track_panel_state(window, message, lparam);
  if (state && !state->detaching && state->panel == window) {
    if (run_modal_probe(window, message, wparam)) return 0;
    try {
      if (const std::optional<LRESULT> answer = handle(*state, window, message, wparam, lparam)) return *answer;
    } catch (...) {
      return 0;  // out of memory while handling; the message counts as handled
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace lumaro::hook
