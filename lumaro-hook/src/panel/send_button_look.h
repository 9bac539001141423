// How the owner-drawn send button looks: the disc's colour and the glyph, by
// whether a question runs and whether the button is pressed. Pure.
#pragma once

#include <cstdint>

namespace lumaro::hook {

struct SendButtonLook {
  uint32_t disc_colour = 0;  // 0xRRGGBB
  const wchar_t* glyph = L"";  // one character, drawn white
};

// Busy: red with "■" (pressing stops the question). Otherwise blue with "↑",
// dark blue while pressed.
SendButtonLook send_button_look(bool busy, bool pressed) noexcept;

}  // namespace lumaro::hook
