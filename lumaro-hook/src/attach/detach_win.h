// Releasing panels: on the host's detach message, when the target window is
// destroyed, and for detaches put off until the outermost entry of the DLL
// on the thread returns (attach/entry_scope.h). Everything here runs on the
// target's GUI thread.
#pragma once

#include <windows.h>

#include <string_view>

#include "panel/panel_state_win.h"

namespace lumaro::hook {

inline constexpr std::string_view kReasonCommand = "해제 명령";
inline constexpr std::string_view kReasonClosed = "창 닫힘";

// Detach now when the caller is the only entry of the DLL in progress on
// this thread, otherwise put it off until the outermost entry returns. The
// calling entry must not use the window's panel afterwards; outer entries
// may, since it is not freed under them.
void request_detach(std::string_view reason, HWND window);

// Detach now, if the window has a panel that is not already being released.
void detach(std::string_view reason, HWND window);

// The release itself, once the state is known: the host hears "close", the
// thread's keyboard guard is uncounted, the subclass goes (a live window
// only; if the system refuses, the panel stays attached), the panel's own
// windows and the state are freed (free_panel) and the module reference of
// the panel is given back. `window_alive` is false for a target destroyed
// while its detach was put off: the subclass went with it.
void release_panel(std::string_view reason, HWND window, PanelState* state, bool window_alive);

// Carries out the calling thread's deferred detaches; the outermost
// EntryScope calls it as it returns.
void run_deferred_detaches() noexcept;

}  // namespace lumaro::hook
