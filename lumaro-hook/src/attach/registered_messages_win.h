// The registered window messages of the window protocol (names in
// ipc/window_protocol.h), as this process's numbers. Each number is
// registered on first use and cached; racing first callers get the same
// number from the system, so no lock is needed. Callable from any thread.
#pragma once

#include <windows.h>

namespace lumaro::hook {

UINT attach_message() noexcept;
UINT detach_message() noexcept;
UINT toggle_message() noexcept;
UINT query_message() noexcept;
UINT pipe_message() noexcept;
UINT ui_message() noexcept;

}  // namespace lumaro::hook
