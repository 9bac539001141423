#include "attach/subclass_proc_win.h"

#include "attach/detach_win.h"
#include "attach/entry_scope.h"
#include "attach/registered_messages_win.h"
#include "attach/subclass_api_win.h"
#include "ipc/window_protocol.h"
#include "panel/docking_win.h"
#include "panel/conversation_view_win.h"

namespace lumaro::hook {

bool subclass_target(HWND window, PanelState* state) noexcept {
  return set_subclass(window, &target_subclass_proc, kSubclassId, reinterpret_cast<DWORD_PTR>(state));
}

bool unsubclass_target(HWND window) noexcept { return remove_subclass(window, &target_subclass_proc, kSubclassId); }

PanelState* find_panel(HWND window) noexcept {
  DWORD_PTR data = 0;
  if (!window || !get_subclass(window, &target_subclass_proc, kSubclassId, &data)) return nullptr;
  return reinterpret_cast<PanelState*>(data);
}

LRESULT handle_target_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, PanelState* state) {
  if (!state || state->detaching) return def_subclass_proc(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    request_detach(kReasonClosed, window);
    return def_subclass_proc(window, message, wparam, lparam);
  }
  if (message >= 0xC000) {  // registered messages
    if (message == query_message()) return kAttachedAnswer;
    if (message == detach_message()) {
      request_detach(kReasonCommand, window);  // may free `state`
      return kAttachedAnswer;
    }
    if (message == toggle_message()) {
      toggle(*state, !state->open);
      return kAttachedAnswer;
    }
    if (message == pipe_message()) {
      on_pipe_message(*state);
      return 0;
    }
    return def_subclass_proc(window, message, wparam, lparam);
  }
  if (message == WM_NCACTIVATE) wparam = nc_activate_wparam(*state, wparam);
  const LRESULT result = def_subclass_proc(window, message, wparam, lparam);
  if (state->detaching) return result;
  return after_target_message(*state, message, wparam, lparam, result).value_or(result);
}

LRESULT CALLBACK target_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                      DWORD_PTR data) noexcept {
  EntryScope scope;
  try {
    return handle_target_message(window, message, wparam, lparam, reinterpret_cast<PanelState*>(data));
  } catch (...) {
    return 0;  // out of memory while handling; the message counts as handled
  }
}

}  // namespace lumaro::hook
