#include "pipe/event_probe.h"

namespace lumaro::hook {

void probe_events_taken(HWND, const std::vector<Event>&) noexcept {}

}  // namespace lumaro::hook
