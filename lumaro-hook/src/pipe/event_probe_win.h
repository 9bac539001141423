// A way for the DLL's tests to see which host events a panel took, in which
// order, once the panel has shown them.
//
// The shipped DLL links event_probe_off.cpp, which does nothing; the copy of
// the DLL built for the tests links event_probe_on.cpp, which writes one log
// line per take: "시험 이벤트 hwnd=<window> " and the texts of the taken text
// events, comma-separated, in order.
#pragma once

#include <windows.h>

#include <vector>

#include "ipc/messages.h"

namespace lumaro::hook {

// Called on the target's GUI thread with the events it has just taken and
// shown.
void probe_events_taken(HWND window, const std::vector<Event>& events) noexcept;

}  // namespace lumaro::hook
