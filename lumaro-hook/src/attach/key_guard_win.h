// The keyboard guard: while a GUI thread has panels, a WH_GETMESSAGE hook on
// that thread delivers the keys typed into a panel straight to it and hides
// them from the application's own loop (its accelerators and dialog
// navigation). The thread's record (attach/thread_state.h) owns the hook;
// the guard goes with the thread's last panel.
#pragma once

#include <windows.h>

namespace lumaro::hook {

// Attach and release, on the panel's GUI thread: count the panel, and put
// the guard on with the thread's first panel / take it off with its last.
void guard_thread_keys();
void unguard_thread_keys() noexcept;

// The hook procedure. It dispatches the panel's keys inside an EntryScope,
// since the panel may run a modal loop for a key.
LRESULT CALLBACK key_guard_hook(int code, WPARAM wparam, LPARAM lparam) noexcept;

}  // namespace lumaro::hook
