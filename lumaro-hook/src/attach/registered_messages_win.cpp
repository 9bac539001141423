#include "attach/registered_messages_win.h"

#include <atomic>

#include "ipc/window_protocol.h"

namespace lumaro::hook {
namespace {

// Plain atomics rather than guarded statics: see LazyExport in base/module_win.h.
UINT cached(std::atomic<UINT>& slot, const wchar_t* name) noexcept {
  UINT value = slot.load(std::memory_order_relaxed);
  if (value == 0) {
    value = RegisterWindowMessageW(name);
    slot.store(value, std::memory_order_relaxed);
  }
  return value;
}

std::atomic<UINT> g_attach{0};
std::atomic<UINT> g_detach{0};
std::atomic<UINT> g_toggle{0};
std::atomic<UINT> g_query{0};
std::atomic<UINT> g_pipe{0};
std::atomic<UINT> g_ui{0};

}  // namespace

UINT attach_message() noexcept { return cached(g_attach, kAttachMessageName); }
UINT detach_message() noexcept { return cached(g_detach, kDetachMessageName); }
UINT toggle_message() noexcept { return cached(g_toggle, kToggleMessageName); }
UINT query_message() noexcept { return cached(g_query, kQueryMessageName); }
UINT pipe_message() noexcept { return cached(g_pipe, kPipeMessageName); }
UINT ui_message() noexcept { return cached(g_ui, kUiMessageName); }

}  // namespace lumaro::hook
