#include "attach/detach_win.h"

#include <optional>
#include <string>

#include "attach/attached_windows_win.h"
#include "attach/bool_text.h"
#include "attach/key_guard_win.h"
#include "attach/module_refs_win.h"
#include "attach/subclass_proc_win.h"
#include "attach/thread_state_win.h"
#include "ipc/messages.h"
#include "ipc/window_handle_win.h"
#include "log/log.h"
#include "pipe/pipe_client_win.h"

namespace lumaro::hook {
namespace {

// A detach that waited for the outermost entry. If the window no longer
// leads to the recorded state, it was destroyed meanwhile; that is what
// happens whenever the user closes a target, because WM_CLOSE runs through
// the subclass and the WM_NCDESTROY it causes arrives nested. The recorded
// state itself is still allocated: every release drops the record of its
// window first.
void carry_out(const DeferredDetach& due) {
  if (find_panel(due.window) == due.state) {
    detach(due.reason, due.window);
  } else {
    release_panel(due.reason, due.window, due.state, false);
  }
}

}  // namespace

void request_detach(std::string_view reason, HWND window) {
  // The caller's own entry counts one.
  const int depth = entry_depth();
  if (depth < 2) {
    detach(reason, window);
    return;
  }
  PanelState* state = find_panel(window);
  if (!state) return;  // nothing attached, so nothing to put off
  const bool recorded = defer_detach(window, reason, state);
  log_line("해제 미룸 hwnd=" + hex_window(window) + " 깊이=" + std::to_string(depth) + " (" + std::string(reason) +
           ") 기록=" + std::string(bool_text(recorded)));
}

void detach(std::string_view reason, HWND window) {
  PanelState* state = find_panel(window);
  if (!state || state->detaching) return;
  release_panel(reason, window, state, true);
}

void release_panel(std::string_view reason, HWND window, PanelState* state, bool window_alive) {
  state->detaching = true;
  forget_deferred_detach(window);
  if (window_alive) {
    KillTimer(window, kAnimationTimerId);
    KillTimer(window, kReshowTimerId);
    // First, so that a refusal leaves the panel fully attached and a later
    // release does every step once.
    if (!unsubclass_target(window)) {
      state->detaching = false;
      log_line("RemoveWindowSubclass 실패 hwnd=" + hex_window(window));
      return;
    }
  }
  remove_attached_window(window);
  drop_window_events(window);
  send_request(Request(CloseRequest{window_id(window)}));
  unguard_thread_keys();

  // Give the application its full client area back, unless the window is
  // being destroyed anyway.
  const bool had_strip = state->wanted_width > 0 || state->reserved_width > 0;
  free_panel(state);
  drop_thread_background();
  if (window_alive && had_strip && reason != kReasonClosed) {
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  log_line("해제 hwnd=" + hex_window(window) + " (" + std::string(reason) + ")");
  release_module_ref();
}

void run_deferred_detaches() noexcept {
  try {
    while (const std::optional<DeferredDetach> due = take_deferred_detach()) carry_out(*due);
  } catch (...) {
    // Out of memory while releasing: the detach in hand stops half-way; the
    // ones still recorded wait for the next outermost entry on this thread.
  }
}

}  // namespace lumaro::hook
