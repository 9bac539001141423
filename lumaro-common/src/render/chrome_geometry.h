// Where the panel's painted chrome sits, for a panel W × H pixels at a DPI.
// The background renderer draws these shapes and the panel window hit-tests
// the close box with the same numbers, so a click lands where the cross is
// drawn. Pure values; any thread.
#pragma once

#include "render/rect.h"

namespace lumaro::render {

struct ChromeGeometry {
  int header_height = 0;  // S(44); the header's bottom hairline ends here
  Rect logo_tile;         // square S(24), S(12) from the left, centred in the header
  int title_left = 0;     // left edge of the title text
  Rect close_box;         // square S(32), S(8) from the right, centred in the header
  int margin = 0;         // S(12): content margins left, right and bottom
  Rect input_card;        // S(76) high, S(12) from the left, right and bottom
  Rect send_disc;         // square S(32), S(8) inside the card's bottom-right corner
  bool operator==(const ChromeGeometry&) const = default;
};

// The rectangles for any W, H (even too small for them to make sense: they
// may then be empty or reach outside the panel; painting clips).
ChromeGeometry chrome_geometry(int width, int height, int dpi) noexcept;

// True when (x, y), in panel client pixels, lies inside the close box.
bool close_box_hit(int x, int y, int width, int height, int dpi) noexcept;

}  // namespace lumaro::render
