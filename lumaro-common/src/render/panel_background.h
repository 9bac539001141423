// The panel's background image: the flat background, the left and header
// hairlines, the logo tile, the close cross, the input card and the send
// disc, anti-aliased, for a panel W × H pixels at a DPI. Opaque artwork with
// every alpha byte 0 (it is copied with StretchDIBits, which ignores alpha).
// Pure and deterministic; any thread. The caller caches it (one per GUI thread
// keyed by W, H and DPI), because a full render costs far more than a copy.
#pragma once

#include "render/pixel_buffer.h"

namespace lumaro::render {

// Empty when W < 1, H < 1 or W·H > kMaxPixels: the panel is then painted
// without a background image.
PixelBuffer render_panel_background(int width, int height, int dpi);

}  // namespace lumaro::render
