#include "attach/entry_scope.h"

#include "attach/detach_win.h"
#include "attach/thread_state_win.h"

namespace lumaro::hook {

EntryScope::EntryScope() noexcept : counted_(enter_entry()) {}

EntryScope::~EntryScope() {
  if (counted_ && leave_entry()) run_deferred_detaches();
}

}  // namespace lumaro::hook
