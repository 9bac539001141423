// Which presses and releases on the transcript's apply links are clicks to
// act on. A click is a press and a release on the same link; the later
// presses of a double or triple click start none, so such a click applies its
// answer once (a second pass would write over the first one's text at the old
// positions). A press belongs to such a series when the system says so
// (WM_LBUTTONDBLCLK) or, by the system's own measure of a double click, when
// it comes within the double-click time and rectangle of the press before on
// the same link: the third press of a triple click comes as a plain press,
// and so does the extra press Wine now and then gives tens of milliseconds
// after a double click.
// Pure; the panel feeds it the mouse messages of EN_LINK.
#pragma once

#include <cstdint>
#include <optional>

namespace lumaro::hook {

struct LinkPress {
  long link = -1;        // start of the link pressed on
  uint32_t time_ms = 0;  // the message time (wraps)
  int x = 0;             // where, in the transcript's client pixels
  int y = 0;
  bool system_double = false;  // it came as WM_LBUTTONDBLCLK
};

// The system's double-click limits, read at each press (the user may change
// them): the time, and the size of the rectangle (SM_CXDOUBLECLK,
// SM_CYDOUBLECLK) centred on the first press.
struct DoubleClickLimits {
  uint32_t time_ms = 500;
  int width = 4;
  int height = 4;
};

class LinkClicks {
 public:
  void press(const LinkPress& p, const DoubleClickLimits& limits) noexcept;
  // True when the release ends a click to act on (on the link pressed on).
  bool release(long link) noexcept;

 private:
  bool repeats_last_press(const LinkPress& p, const DoubleClickLimits& limits) const noexcept;

  long pressed_ = -1;  // the link a click started on, until the release
  std::optional<LinkPress> last_press_;
};

}  // namespace lumaro::hook
