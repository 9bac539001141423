// One call of a DLL entry point that can run a modal loop: the target's
// subclass procedure, the panel and icon window procedures, and the keyboard
// guard while it dispatches a key. Inside a modal loop (a menu, a message
// box, a move) the thread runs the application's and the DLL's procedures
// again, and a detach asked for there must not free a panel that an outer
// frame of the DLL still uses. So each such entry counts itself on its
// thread (attach/thread_state.h): a detach requested while another entry is
// in progress is put off, and the outermost entry carries the deferred
// detaches out as it returns, when no frame of the DLL refers to a panel.
//
// Also a CodeFrame (attach/module.h), so the unload thread waits for it.
// Lives on the stack of the GUI thread that the system called; never throws.
#pragma once

#include "attach/module_win.h"

namespace lumaro::hook {

class EntryScope {
 public:
  EntryScope() noexcept;
  ~EntryScope();
  EntryScope(const EntryScope&) = delete;
  EntryScope& operator=(const EntryScope&) = delete;

 private:
  CodeFrame frame_;  // declared first: outlives the deferred work below
  bool counted_;
};

}  // namespace lumaro::hook
