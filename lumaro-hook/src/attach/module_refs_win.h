// The DLL's hold on its own module. The host's hook maps the DLL only for as
// long as the hook is installed, so the first panel takes a module reference
// of the DLL's own and the last released panel gives it up: it starts the
// unload thread, which waits until no code of the DLL runs (CodeFrame, see
// attach/module.h), tears down what the panels shared (pipe client, window
// classes, process-wide lists) and frees the module with
// FreeLibraryAndExitThread. An attach that comes while the thread waits
// keeps everything and hands the reference back.
//
// The count and the reference flag sit behind one short lock; callable from
// any thread.
#pragma once

#include <cstddef>

namespace lumaro::hook {

inline constexpr size_t kMaxAttachedWindows = 64;

// Counts a panel about to be attached and makes sure the DLL holds its own
// reference; false (nothing counted) when kMaxAttachedWindows panels exist
// or no reference could be taken.
bool count_panel() noexcept;

// Uncounts a released panel (or one whose attach failed after count_panel);
// the last one starts the unload thread.
void release_module_ref();

}  // namespace lumaro::hook
