// The round caption icon: a gradient disc with a white four-pointed sparkle,
// anti-aliased, size × size pixels, premultiplied alpha (ready for
// UpdateLayeredWindow with AC_SRC_ALPHA). Pure and deterministic; any thread.
#pragma once

#include "render/pixel_buffer.h"

namespace lumaro::render {

// Empty when size < 1 or size² > kMaxPixels.
PixelBuffer render_caption_icon(int size);

}  // namespace lumaro::render
