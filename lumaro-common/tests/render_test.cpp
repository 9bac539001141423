#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/caption_icon.h"
#include "render/chrome_geometry.h"
#include "render/colours.h"
#include "render/panel_background.h"
#include "render/scale.h"
#include "render/shapes.h"

namespace lumaro::render {
namespace {

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// Each colour channel of `pixel` within `tolerance` of `rgb`.
::testing::AssertionResult near_colour(uint32_t pixel, uint32_t rgb, int tolerance) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((pixel >> shift) & 0xFF);
    const int b = static_cast<int>((rgb >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance) {
      return ::testing::AssertionFailure() << hex(pixel) << " is not within " << tolerance << " of " << hex(rgb);
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Scale, RoundsHalfUpAndTreatsUnknownDpiAs96) {
  struct Case {
    int n, dpi, expected;
  } cases[] = {
      {1, 96, 1},    {44, 96, 44},   {1, 0, 1},      {13, -5, 13},  {1, 144, 2},    {3, 144, 5},
      {5, 144, 8},   {24, 144, 36},  {44, 144, 66},  {13, 120, 16}, {1, 120, 1},    {320, 144, 480},
      {320, 192, 640}, {0, 144, 0},  {800, 480, 4000},
  };
  for (const Case& c : cases) EXPECT_EQ(scale_length(c.n, c.dpi), c.expected) << c.n << " at " << c.dpi;
  const Scale S{144};
  EXPECT_EQ(S(12) + S(12), 36);  // each term rounded on its own
  EXPECT_EQ(scale_length(24, 144), S(24));
}

TEST(ChromeGeometry, At96DpiMatchesTheLogicalLengths) {
  const ChromeGeometry g = chrome_geometry(320, 600, 96);
  EXPECT_EQ(g.header_height, 44);
  EXPECT_EQ(g.logo_tile, (Rect{12, 10, 36, 34}));
  EXPECT_EQ(g.title_left, 46);
  EXPECT_EQ(g.close_box, (Rect{280, 6, 312, 38}));
  EXPECT_EQ(g.margin, 12);
  EXPECT_EQ(g.input_card, (Rect{12, 512, 308, 588}));
  EXPECT_EQ(g.send_disc, (Rect{268, 548, 300, 580}));
}

TEST(ChromeGeometry, At144DpiScalesEachLengthSeparately) {
  const ChromeGeometry g = chrome_geometry(480, 900, 144);
  EXPECT_EQ(g.header_height, 66);
  EXPECT_EQ(g.logo_tile, (Rect{18, 15, 54, 51}));
  EXPECT_EQ(g.title_left, 69);
  EXPECT_EQ(g.close_box, (Rect{420, 9, 468, 57}));
  EXPECT_EQ(g.input_card, (Rect{18, 768, 462, 882}));
  EXPECT_EQ(g.send_disc, (Rect{402, 822, 450, 870}));
}

TEST(ChromeGeometry, CloseBoxHitIncludesLeftTopAndExcludesRightBottom) {
  struct Case {
    int x, y, width, dpi;
    bool hit;
  } cases[] = {
      {290, 20, 320, 96, true},  {279, 20, 320, 96, false}, {280, 6, 320, 96, true},
      {311, 37, 320, 96, true},  {312, 20, 320, 96, false}, {290, 38, 320, 96, false},
      {290, 5, 320, 96, false},  {420, 9, 480, 144, true},  {419, 30, 480, 144, false},
      {467, 56, 480, 144, true}, {468, 56, 480, 144, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(close_box_hit(c.x, c.y, c.width, 600, c.dpi), c.hit) << c.x << "," << c.y << " W=" << c.width;
  }
}

TEST(Shapes, PiecesAtTheirEdges) {
  EXPECT_EQ(pack_rgb({300, -4, 127.9}), 0xFF007Fu);  // clamped and truncated
  EXPECT_EQ(pack_rgb(blend(rgbf(0x000000), rgbf(0xFFFFFF), 2.0)), 0xFFFFFFu);
  EXPECT_EQ(pack_rgb(blend(rgbf(0x102030), rgbf(0xFFFFFF), -1.0)), 0x102030u);
  EXPECT_EQ(pack_rgb(gradient(0)), kGradientStartColour);
  EXPECT_EQ(pack_rgb(gradient(1)), kGradientEndColour);
  EXPECT_EQ(pack_rgb(gradient(7)), kGradientEndColour);
  EXPECT_DOUBLE_EQ(segment_distance(3, 4, 0, 0, 0, 0), 5.0);  // zero length: its start point
  EXPECT_DOUBLE_EQ(segment_distance(5, 1, 0, 0, 2, 0), std::hypot(3.0, 1.0));
  EXPECT_DOUBLE_EQ(segment_distance(1, 3, 0, 0, 2, 0), 3.0);
  EXPECT_EQ(sparkle_coverage(10, 10, 10.5, 10.5, 0), 0.0);
  EXPECT_EQ(sparkle_coverage(10, 10, 10.5, 10.5, -3), 0.0);
  EXPECT_EQ(sparkle_coverage(10, 10, 10.5, 10.5, 8), 1.0);
  EXPECT_EQ(sparkle_coverage(17, 17, 10.5, 10.5, 8), 0.0);  // between the points
  EXPECT_GT(sparkle_coverage(15, 10, 10.5, 10.5, 8), 0.0);  // on a point
  // A 10 × 10 square at the origin: half covered on its edge, whole inside.
  EXPECT_DOUBLE_EQ(rounded_rect_coverage(5, 0, 5, 5, 5, 5, 0), 1.0);
  EXPECT_DOUBLE_EQ(rounded_rect_coverage(5, -1, 5, 5, 5, 5, 0), 0.0);
  EXPECT_DOUBLE_EQ(rounded_rect_coverage(5, 0, 5, 5.5, 5, 5, 0), 0.5);
  EXPECT_EQ(rounded_rect_coverage(0, 0, 5, 5, 5, 5, 4), 0.0);  // the corner is cut away
}

// The sampler takes each sample's square root once; it must count the same
// samples as the direct test, including pixels at and beyond the star's tips.
TEST(Shapes, SparkleSamplerEqualsTheDirectTest) {
  struct Case {
    double cx, cy, r;
  } cases[] = {{24, 22, 7.68}, {12, 12, 7.2}, {18, 18, 10.8}, {5.25, 3.75, 2.5}, {0.5, 0.5, 0.3}, {10, 10, 0}, {10, 10, -1}};
  for (const Case& c : cases) {
    const SparkleSampler sampler(c.cx, c.cy, c.r);
    for (int y = -3; y < 40; ++y) {
      for (int x = -3; x < 40; ++x) {
        ASSERT_EQ(sampler.coverage(x, y), sparkle_coverage(x, y, c.cx, c.cy, c.r)) << x << "," << y << " r=" << c.r;
      }
    }
  }
}

TEST(Shapes, DiagonalGradientEqualsTheDirectColour) {
  const DiagonalGradient shade(268, 548, 32, 64);
  for (int y = 540; y < 590; ++y) {
    for (int x = 260; x < 310; ++x) {
      const Rgbf expected = gradient(diagonal_position(x, y, 268, 548, 64));
      const Rgbf got = shade.at(x, y);
      ASSERT_EQ(got.r, expected.r) << x << "," << y;
      ASSERT_EQ(got.g, expected.g) << x << "," << y;
      ASSERT_EQ(got.b, expected.b) << x << "," << y;
    }
  }
}

TEST(PanelBackground, EmptyOutsideItsLimits) {
  struct Case {
    int width, height;
  } cases[] = {{0, 100}, {-1, 100}, {320, 0}, {320, -5}, {4097, 4096}, {16777217, 1}, {1, 16777217}, {INT_MAX, INT_MAX}};
  for (const Case& c : cases) {
    const PixelBuffer image = render_panel_background(c.width, c.height, 96);
    EXPECT_TRUE(image.empty()) << c.width << " x " << c.height;
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
  }
  // Far too small for the chrome, still a whole image.
  for (int side : {1, 3, 17}) {
    const PixelBuffer image = render_panel_background(side, side, 144);
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(side * side));
    EXPECT_EQ(image.at(0, side - 1), kHairlineColour);
  }
}

TEST(PanelBackground, IsOpaqueArtworkWithoutAlpha) {
  const PixelBuffer image = render_panel_background(320, 300, 96);
  ASSERT_EQ(image.pixels.size(), 320u * 300u);
  for (uint32_t pixel : image.pixels) ASSERT_EQ(pixel >> 24, 0u) << hex(pixel);
}

TEST(PanelBackground, HairlinesAreOneScaledPixelWide) {
  struct Case {
    int dpi, width, b, header;
  } cases[] = {{96, 320, 1, 44}, {144, 480, 2, 66}, {192, 640, 2, 88}, {72, 240, 1, 33}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const PixelBuffer image = render_panel_background(c.width, 400, c.dpi);
    const int mid_y = 200;
    for (int x = 0; x < c.b; ++x) EXPECT_EQ(image.at(x, mid_y), kHairlineColour) << x;
    EXPECT_EQ(image.at(c.b, mid_y), kBackgroundColour);
    const int mid_x = c.width / 2;
    EXPECT_EQ(image.at(mid_x, c.header - c.b - 1), kBackgroundColour);
    for (int y = c.header - c.b; y < c.header; ++y) EXPECT_EQ(image.at(mid_x, y), kHairlineColour) << y;
    EXPECT_EQ(image.at(mid_x, c.header), kBackgroundColour);
    EXPECT_EQ(image.at(c.width - 1, c.header - 1), kHairlineColour);
  }
}

TEST(PanelBackground, LogoTileRunsThroughTheGradientWithAWhiteSparkle) {
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    const int width = scale_length(320, dpi);
    const PixelBuffer image = render_panel_background(width, 600, dpi);
    const Rect tile = chrome_geometry(width, 600, dpi).logo_tile;
    // The corners themselves are rounded off; the first fully covered pixels
    // along the diagonal still sit near the gradient's ends.
    const int in = tile.width() / 6;
    EXPECT_TRUE(near_colour(image.at(tile.left + in, tile.top + in), kGradientStartColour, 24));
    EXPECT_TRUE(near_colour(image.at(tile.right - 1 - in, tile.bottom - 1 - in), kGradientEndColour, 24));
    EXPECT_EQ(image.at(tile.left, tile.top), kBackgroundColour);  // outside the rounded corner
    const int cx = (tile.left + tile.right) / 2;
    const int cy = (tile.top + tile.bottom) / 2;
    EXPECT_EQ(image.at(cx, cy), 0xFFFFFFu);
    EXPECT_EQ(image.at(cx - 1, cy - 1), 0xFFFFFFu);
  }
  // What the tile's first pixel would be without the rounding.
  EXPECT_TRUE(near_colour(pack_rgb(gradient(diagonal_position(12, 10, 12, 10, 48))), kGradientStartColour, 3));
  EXPECT_TRUE(near_colour(pack_rgb(gradient(diagonal_position(35, 33, 12, 10, 48))), kGradientEndColour, 3));
}

TEST(PanelBackground, CloseCrossAtTheBoxCentreOnly) {
  const PixelBuffer image = render_panel_background(320, 600, 96);
  EXPECT_EQ(image.at(296, 22), kCloseCrossColour);  // on both strokes
  EXPECT_EQ(image.at(292, 18), kCloseCrossColour);  // along the falling stroke
  EXPECT_EQ(image.at(299, 18), kCloseCrossColour);  // along the rising stroke
  EXPECT_EQ(image.at(296, 18), kBackgroundColour);  // between the arms
  EXPECT_EQ(image.at(281, 7), kBackgroundColour);   // the box itself is not drawn
  EXPECT_EQ(image.at(288, 14), kBackgroundColour);  // beyond the arm's end
}

TEST(PanelBackground, InputCardIsWhiteWithAHairlineBorder) {
  struct Case {
    int dpi, width, height;
  } cases[] = {{96, 320, 600}, {144, 480, 900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const PixelBuffer image = render_panel_background(c.width, c.height, c.dpi);
    const Rect card = chrome_geometry(c.width, c.height, c.dpi).input_card;
    const int b = scale_length(1, c.dpi);
    const int mid_x = card.left + card.width() / 3;
    const int mid_y = (card.top + card.bottom) / 2;
    EXPECT_EQ(image.at(mid_x, card.top - 1), kBackgroundColour);
    for (int y = card.top; y < card.top + b; ++y) EXPECT_EQ(image.at(mid_x, y), kHairlineColour) << y;
    EXPECT_EQ(image.at(mid_x, card.top + b), kCardColour);
    EXPECT_EQ(image.at(mid_x, card.bottom - 1), kHairlineColour);
    EXPECT_EQ(image.at(mid_x, card.bottom), kBackgroundColour);
    EXPECT_EQ(image.at(card.left - 1, mid_y), kBackgroundColour);
    EXPECT_EQ(image.at(card.left, mid_y), kHairlineColour);
    EXPECT_EQ(image.at(card.left + b, mid_y), kCardColour);
    EXPECT_EQ(image.at(card.right - 1, mid_y), kHairlineColour);
    EXPECT_EQ(image.at(card.right, mid_y), kBackgroundColour);
    EXPECT_EQ(image.at(card.left, card.top), kBackgroundColour);  // rounded corner
  }
}

// The card is filled in runs rather than pixel by pixel; it must come out
// exactly as the per-pixel blending of its two layers would.
TEST(PanelBackground, InputCardRunsEqualPerPixelBlending) {
  struct Case {
    int dpi, width, height;
  } cases[] = {{96, 320, 300}, {144, 480, 400}, {120, 401, 333}, {96, 30, 200}, {168, 200, 400}, {10, 100, 200}, {24, 60, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const PixelBuffer image = render_panel_background(c.width, c.height, c.dpi);
    const ChromeGeometry g = chrome_geometry(c.width, c.height, c.dpi);
    const Rect card = g.input_card;
    const int b = std::max(scale_length(1, c.dpi), 1);
    const double rho = scale_length(14, c.dpi);
    const double cx = (card.left + card.right) / 2.0;
    const double cy = (card.top + card.bottom) / 2.0;
    for (int y = std::max(card.top - 1, 0); y < std::min(card.bottom + 1, c.height); ++y) {
      for (int x = std::max(card.left - 1, b); x < std::min(card.right + 1, c.width); ++x) {
        if (g.send_disc.contains(x, y)) continue;
        Rgbf p = rgbf(kBackgroundColour);
        p = rgbf(pack_rgb(blend(p, rgbf(kHairlineColour),
                                rounded_rect_coverage(x, y, cx, cy, card.width() / 2.0, card.height() / 2.0, rho))));
        p = rgbf(pack_rgb(blend(p, rgbf(kCardColour),
                                rounded_rect_coverage(x, y, cx, cy, card.width() / 2.0 - b, card.height() / 2.0 - b,
                                                      std::max(rho - b, 0.0)))));
        ASSERT_EQ(image.at(x, y), pack_rgb(p)) << x << "," << y;
      }
    }
  }
}

TEST(PanelBackground, SendDiscIsAGradientCircleWithAWhiteArrow) {
  const PixelBuffer image = render_panel_background(320, 600, 96);
  const Rect disc = chrome_geometry(320, 600, 96).send_disc;  // (268, 548)-(300, 580)
  EXPECT_EQ(image.at(disc.left, disc.top), kCardColour);       // outside the circle
  const uint32_t shaft = image.at(284, 560);  // the 1.5-pixel shaft straddles two columns
  for (int shift : {0, 8, 16}) EXPECT_GE((shaft >> shift) & 0xFF, 0xC0u) << hex(shaft);
  EXPECT_EQ(image.at(284, 574), pack_rgb(gradient(diagonal_position(284, 574, 268, 548, 64))));
  const uint32_t left_side = image.at(270, 564);
  EXPECT_GT(left_side & 0xFF, (left_side >> 16) & 0xFF);  // blue-violet, not white nor grey
  EXPECT_LT(left_side & 0xFF00, 0xF000u);

  const PixelBuffer large = render_panel_background(480, 900, 144);  // disc (402, 822)-(450, 870)
  EXPECT_EQ(large.at(425, 842), 0xFFFFFFu);  // the 3-pixel shaft covers both
  EXPECT_EQ(large.at(426, 842), 0xFFFFFFu);
  EXPECT_EQ(large.at(402, 822), kCardColour);
}

TEST(CaptionIcon, EmptyOutsideItsLimits) {
  for (int size : {0, -1, 4097, INT_MAX}) EXPECT_TRUE(render_caption_icon(size).empty()) << size;
  const PixelBuffer one = render_caption_icon(1);
  ASSERT_EQ(one.pixels.size(), 1u);
  EXPECT_EQ(one.pixels[0] >> 24, 128u);  // a half-covered dot
}

TEST(CaptionIcon, RoundPremultipliedWithAWhiteSparkle) {
  for (int size : {24, 36}) {
    SCOPED_TRACE(size);
    const PixelBuffer icon = render_caption_icon(size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.pixels.size(), static_cast<size_t>(size * size));
    EXPECT_EQ(icon.at(0, 0), 0u);
    EXPECT_EQ(icon.at(size - 1, size - 1), 0u);
    EXPECT_EQ(icon.at(size / 2, size / 2), 0xFFFFFFFFu);
    EXPECT_EQ(icon.at(size / 2 - 1, size / 2 - 1), 0xFFFFFFFFu);
    for (uint32_t pixel : icon.pixels) {
      const uint32_t alpha = pixel >> 24;
      for (int shift : {0, 8, 16}) ASSERT_LE((pixel >> shift) & 0xFF, alpha) << hex(pixel);
    }
    // Opaque along the middle row from edge to edge, soft at the very edge.
    EXPECT_EQ(icon.at(1, size / 2) >> 24, 255u);
    EXPECT_LT(icon.at(0, size / 2) >> 24, 255u);
    EXPECT_GT(icon.at(0, size / 2) >> 24, 0u);
    // Violet toward the top left, cyan toward the bottom right.
    const int q = size / 4;
    EXPECT_TRUE(near_colour(icon.at(q, q), kGradientStartColour, 40));
    EXPECT_TRUE(near_colour(icon.at(size - 1 - q, size - 1 - q), kGradientEndColour, 40));
  }
}

}  // namespace
}  // namespace lumaro::render
