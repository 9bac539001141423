// What the DLL keeps per GUI thread of the target process: how deep the
// thread is inside the DLL's entry points, the detaches put off until the
// outermost entry returns, the number of panels and what the thread owns
// (its keyboard guard hook).
//
// This is a process-wide list of heap records rather than thread_local
// storage: thread_local in a DLL that unloads itself would leave TLS slots
// and per-thread destructors behind. A thread's record exists only while it
// has panels, an entry in progress or deferred work; when a record goes,
// whatever it still owns is released after the list's lock is let go. So
// the list is empty (and freed) when the DLL unloads. One TLS slot, owned by
// the mapped image, points each thread at its own record, so entering and
// leaving an entry point (every message of an attached window) normally
// takes no lock at all.
//
// Every function acts on the calling thread's record (whose fields only that
// thread touches) and takes the list's lock only for the list itself.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "render/pixel_buffer.h"

#include "base/unique_any_win.h"

namespace lumaro::hook {

struct PanelState;

struct DeferredDetach {
  HWND window;
  std::string_view reason;  // always a string literal
  // The window's panel when the detach was put off. If the window is
  // destroyed meanwhile it can no longer be found through the window.
  PanelState* state;
};

// DllMain only: the TLS slot, taken when the image is mapped and given back
// when it is unmapped. Without a slot everything still works, through the
// list's lock.
void thread_state_image_mapped() noexcept;
void thread_state_image_unmapping() noexcept;

// Enter/leave one counted entry point (see attach/entry_scope.h). enter
// returns false when no record could be made (out of memory); such an entry
// is then not left either. leave returns true when the outermost entry is
// returning and deferred detaches are waiting.
bool enter_entry() noexcept;
bool leave_entry() noexcept;

// Current nesting depth on the calling thread.
int entry_depth() noexcept;

// Records a deferred detach unless the window is already recorded; returns
// whether it was recorded.
bool defer_detach(HWND window, std::string_view reason, PanelState* state);
// The calling thread's oldest deferred detach, taken off its list. They are
// taken one at a time because carrying one out can run window procedures
// that detach other recorded windows.
std::optional<DeferredDetach> take_deferred_detach();
// Drops the window's deferred detach, if any: its panel is going now.
void forget_deferred_detach(HWND window);

// Counts a new panel on the calling thread; returns true when the thread has
// no keyboard guard hook yet.
bool add_thread_panel();
// The thread's keyboard guard hook, owned by its record from now on.
void set_thread_key_hook(UniqueHook hook);
// Uncounts a panel; hands back the thread's hook when this was the thread's
// last panel (empty otherwise). The caller's copy unhooks as it goes, outside
// the lock.
UniqueHook remove_thread_panel();

// The calling thread's rendered panel background, kept for the next paint
// and keyed by the panel's width, height and DPI. Null when the thread has
// no record (it has no panel). Only the calling thread uses it.
struct CachedBackground {
  int dpi = 0;
  render::PixelBuffer image;
};
CachedBackground* thread_background() noexcept;
// Detach: the next panel on this thread renders afresh.
void drop_thread_background() noexcept;

// Frees the list when no thread has a record (unload).
void release_thread_state();

}  // namespace lumaro::hook
