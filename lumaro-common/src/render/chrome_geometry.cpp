#include "render/chrome_geometry.h"

#include "render/scale.h"

namespace lumaro::render {

ChromeGeometry chrome_geometry(int width, int height, int dpi) noexcept {
  const Scale S{dpi};
  ChromeGeometry g;
  g.header_height = S(44);
  const int hh = g.header_height;

  const int tile_top = (hh - S(24)) / 2;
  g.logo_tile = {S(12), tile_top, S(12) + S(24), tile_top + S(24)};
  g.title_left = S(12) + S(24) + S(10);

  const int close_left = width - S(8) - S(32);
  const int close_top = (hh - S(32)) / 2;
  g.close_box = {close_left, close_top, close_left + S(32), close_top + S(32)};

  g.margin = S(12);
  g.input_card = {S(12), height - S(12) - S(76), width - S(12), height - S(12)};

  const int disc_right = width - S(12) - S(8);
  const int disc_bottom = height - S(12) - S(8);
  g.send_disc = {disc_right - S(32), disc_bottom - S(32), disc_right, disc_bottom};
  return g;
}

bool close_box_hit(int x, int y, int width, int height, int dpi) noexcept {
  return chrome_geometry(width, height, dpi).close_box.contains(x, y);
}

}  // namespace lumaro::render
