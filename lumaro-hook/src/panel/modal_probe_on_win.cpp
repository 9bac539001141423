#include <atomic>

#include "panel/modal_probe_win.h"

namespace lumaro::hook {

bool run_modal_probe(HWND own_window, UINT message, WPARAM wparam) noexcept {
  static constinit std::atomic<UINT> probe_message{0};
  if (probe_message.load() == 0) probe_message.store(RegisterWindowMessageW(kModalProbeMessageName));
  const bool asked = message == probe_message.load() || (message == WM_KEYDOWN && wparam == kModalProbeKey);
  if (!asked) return false;
  MessageBoxW(own_window, L"modal probe", L"Lumaro", MB_OK);
  return true;
}

}  // namespace lumaro::hook
