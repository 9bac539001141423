// The DLL's subclass of an attached target window. Its reference data is the
// window's PanelState, so the subclass is what owns the panel from attach to
// release. Everything here runs on the target's GUI thread.
#pragma once

#include <windows.h>

#include "panel/panel_state_win.h"

namespace lumaro::hook {

inline constexpr UINT_PTR kSubclassId = 0x5A1D;

// Installs the subclass with `state` as its data; false when comctl32 or the
// call failed (the state is then still the caller's).
bool subclass_target(HWND window, PanelState* state) noexcept;
// Removes it; false when the system refused.
bool unsubclass_target(HWND window) noexcept;

// The window's panel, or null when none is attached by this DLL.
PanelState* find_panel(HWND window) noexcept;

// What the target's messages do while a panel is attached: the protocol's
// registered messages are answered, WM_NCDESTROY releases the panel, and
// everything else goes on to the application. `state` is the subclass's data
// (null or detaching: the message only passes through). May free `state`
// (detach and close requests); nothing may use it after this returns.
LRESULT handle_target_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, PanelState* state);

// The subclass procedure: handle_target_message inside an EntryScope, so a
// detach asked for in a nested call waits for the outermost one.
LRESULT CALLBACK target_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                      DWORD_PTR data) noexcept;

}  // namespace lumaro::hook
