// Attaching panels: the exported hook procedure that the host installs on a
// target's GUI thread, and the attach it triggers for the window named by the
// attach message. Everything after the hook call runs on that GUI thread.
#pragma once

#include <windows.h>

namespace lumaro::hook {

// Attach step of the exported hook procedure (GUI thread of `window`): a
// window of this thread gets a panel unless it has one or the limit is
// reached. Never throws; a failure leaves nothing half-attached.
void attach(HWND window) noexcept;

}  // namespace lumaro::hook

// The WH_GETMESSAGE hook procedure the host installs (by the name
// kHookExportName in ipc/window_protocol.h).
extern "C" __declspec(dllexport) LRESULT CALLBACK lumaro_getmsg_proc(int code, WPARAM wparam, LPARAM lparam) noexcept;
