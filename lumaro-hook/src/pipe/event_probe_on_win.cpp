#include <string>
#include <variant>

#include "ipc/window_handle_win.h"
#include "log/log.h"
#include "pipe/event_probe_win.h"

namespace lumaro::hook {

void probe_events_taken(HWND window, const std::vector<Event>& events) noexcept {
  if (events.empty()) return;
  try {
    std::string line = "시험 이벤트 hwnd=" + hex_window(window) + " ";
    bool first = true;
    for (const Event& event : events) {
      if (const auto* text = std::get_if<TextEvent>(&event)) {
        if (!first) line += ',';
        line += text->text;
        first = false;
      }
    }
    log_line(line);
  } catch (...) {
    // Out of memory for the line only.
  }
}

}  // namespace lumaro::hook
