#include "panel/send_button_look.h"

namespace lumaro::hook {

SendButtonLook send_button_look(bool busy, bool pressed) noexcept {
  if (busy) return {0xC0392B, L"\u25A0"};
  return {pressed ? 0x1F46A8u : 0x2F5BD3u, L"\u2191"};
}

}  // namespace lumaro::hook
