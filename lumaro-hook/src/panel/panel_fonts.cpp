#include "panel/panel_fonts.h"

#include "render/scale.h"

namespace lumaro::hook {

PanelFontSizes panel_font_sizes(int dpi) noexcept {
  const render::Scale S{dpi};
  return {S(13), S(13), S(12), S(15)};
}

int send_glyph_height(int button_width) noexcept {
  const int height = button_width * 55 / 100;
  return height > 0 ? height : 1;
}

}  // namespace lumaro::hook
