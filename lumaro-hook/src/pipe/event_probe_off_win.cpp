#include "pipe/event_probe_win.h"

namespace lumaro::hook {

void probe_events_taken(HWND, const std::vector<Event>&) noexcept {}

}  // namespace lumaro::hook
