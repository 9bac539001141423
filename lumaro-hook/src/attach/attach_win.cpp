#include "attach/attach_win.h"

#include <memory>
#include <string>

#include "attach/attached_windows_win.h"
#include "attach/key_guard_win.h"
#include "attach/module_win.h"
#include "attach/module_refs_win.h"
#include "attach/registered_messages_win.h"
#include "attach/subclass_proc_win.h"
#include "ipc/messages.h"
#include "ipc/window_handle_win.h"
#include "log/log.h"
#include "panel/conversation_view_win.h"
#include "panel/dpi_win.h"
#include "panel/icon_window_win.h"
#include "panel/panel_classes_win.h"
#include "panel/panel_controls_win.h"
#include "panel/panel_state_win.h"
#include "panel/panel_window_win.h"
#include "pipe/pipe_client_win.h"

namespace lumaro::hook {
namespace {

void attach_window(HWND w) {
  // Only windows of this thread, and only once.
  if (!w || !IsWindow(w)) return;
  if (GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId()) return;
  if (find_panel(w)) return;

  // The state first: nothing is counted yet if it cannot be made.
  auto owned = std::make_unique<PanelState>();
  owned->target = w;
  owned->settings = read_panel_settings();
  owned->dpi = window_dpi(w);

  // Count the window and make sure the DLL keeps itself loaded.
  if (!count_panel()) {
    log_line("붙기 거절(상한 또는 참조 실패) hwnd=" + hex_window(w));
    return;
  }
  if (!subclass_target(w, owned.get())) {
    owned.reset();
    release_module_ref();
    log_line("SetWindowSubclass 실패 hwnd=" + hex_window(w));
    return;
  }
  // From here on the subclass owns the state; release frees it.
  PanelState& state = *owned.release();

  ensure_panel_classes();
  // The panel and the caption icon, hidden until placed.
  state.panel = create_panel_window(state);
  if (state.panel) {
    create_controls(state);
    start_conversation(state);
  }
  state.icon = create_icon_window(state);

  // Announce the panel and make sure a pipe client runs.
  add_attached_window(w);
  send_request(Request(OpenRequest{window_id(w), window_caption(w)}));
  start_pipe_client();

  // Keys typed into the panel must not reach the application's own
  // accelerators and dialog navigation.
  guard_thread_keys();

  if (!state.panel || !state.icon) log_line("패널·아이콘 창 생성 실패 hwnd=" + hex_window(w));
  place_icon(state);
  log_line("붙음 hwnd=" + hex_window(w) + " dpi=" + std::to_string(state.dpi) + " 설정 " +
           settings_text(state.settings));
}

}  // namespace

void attach(HWND window) noexcept {
  try {
    attach_window(window);
  } catch (...) {
    // Out of memory half-way: once subclassed the panel is complete enough
    // for a later detach; before that nothing was kept.
  }
}

}  // namespace lumaro::hook

extern "C" LRESULT CALLBACK lumaro_getmsg_proc(int code, WPARAM wparam, LPARAM lparam) noexcept {
  using namespace lumaro::hook;
  CodeFrame frame;
  if (code == HC_ACTION && wparam == PM_REMOVE && lparam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lparam);
    if (msg->message >= 0xC000 && msg->message == attach_message()) attach(msg->hwnd);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}
