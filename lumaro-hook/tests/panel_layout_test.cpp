#include "panel/panel_layout.h"

#include <gtest/gtest.h>

#include <optional>

#include "render/chrome_geometry.h"

namespace lumaro::hook {
namespace {

// The rectangles that do not depend on the optional controls.
struct FixedRects {
  Rect logo, title, close, model, status, card, input, send;
};

struct Case {
  int dpi, width, height;
  PanelLayoutOptions options;
  std::optional<Rect> login;
  Rect transcript;
  std::optional<Rect> preset;
};

// W = 320 logical pixels, H = 600 at 96 DPI and 900 at 144 DPI.
constexpr FixedRects k96{{12, 10, 36, 34},    {46, 0, 120, 44},     {280, 6, 312, 38},    {124, 10, 274, 310},
                         {14, 44, 310, 70},   {12, 512, 308, 588},  {24, 520, 262, 580},  {268, 548, 300, 580}};
constexpr FixedRects k144{{18, 15, 54, 51},   {69, 0, 180, 66},     {420, 9, 468, 57},    {186, 15, 411, 465},
                          {21, 66, 465, 105}, {18, 768, 462, 882},  {36, 780, 393, 870},  {402, 822, 450, 870}};

TEST(PanelLayout, EveryCombinationOfOptionalControlsAt96And144Dpi) {
  const Case cases[] = {
      {96, 320, 600, {false, false}, std::nullopt, {8, 72, 316, 504}, std::nullopt},
      {96, 320, 600, {true, false}, Rect{12, 72, 308, 100}, {8, 106, 316, 504}, std::nullopt},
      {96, 320, 600, {false, true}, std::nullopt, {8, 72, 316, 478}, Rect{12, 482, 212, 782}},
      {96, 320, 600, {true, true}, Rect{12, 72, 308, 100}, {8, 106, 316, 478}, Rect{12, 482, 212, 782}},
      {144, 480, 900, {false, false}, std::nullopt, {12, 108, 474, 756}, std::nullopt},
      {144, 480, 900, {true, false}, Rect{18, 108, 462, 150}, {12, 159, 474, 756}, std::nullopt},
      {144, 480, 900, {false, true}, std::nullopt, {12, 108, 474, 717}, Rect{18, 723, 318, 1173}},
      {144, 480, 900, {true, true}, Rect{18, 108, 462, 150}, {12, 159, 474, 717}, Rect{18, 723, 318, 1173}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dpi << " DPI login " << c.options.login_button << " preset "
                                      << c.options.preset_selector);
    const FixedRects& f = c.dpi == 96 ? k96 : k144;
    const PanelLayout l = panel_layout(c.width, c.height, c.dpi, c.options);
    EXPECT_EQ(l.logo_tile, f.logo);
    EXPECT_EQ(l.title, f.title);
    EXPECT_EQ(l.close_box, f.close);
    EXPECT_EQ(l.model_selector, f.model);
    EXPECT_EQ(l.status_line, f.status);
    EXPECT_EQ(l.login_button, c.login);
    EXPECT_EQ(l.transcript, c.transcript);
    EXPECT_EQ(l.preset_selector, c.preset);
    EXPECT_EQ(l.input_card, f.card);
    EXPECT_EQ(l.input_box, f.input);
    EXPECT_EQ(l.send_button, f.send);

    // The controls sit on the artwork the renderer paints behind them.
    const render::ChromeGeometry chrome = render::chrome_geometry(c.width, c.height, c.dpi);
    EXPECT_EQ(l.close_box, chrome.close_box);
    EXPECT_EQ(l.send_button, chrome.send_disc);
    EXPECT_LE(l.transcript.bottom, l.input_card.top);
    if (l.preset_selector) {
      EXPECT_LE(l.transcript.bottom, l.preset_selector->top);
    }
    if (l.login_button) {
      EXPECT_LE(l.login_button->bottom, l.transcript.top);
    }
    EXPECT_LE(l.input_box.right, l.send_button.left);
  }
}

TEST(PanelLayout, NarrowPanelCutsThePresetSelectorAndShortPanelEmptiesTheTranscript) {
  // W − S(10) is smaller than S(212) for a panel under 222 pixels.
  EXPECT_EQ(panel_layout(200, 600, 96, {false, true}).preset_selector, (Rect{12, 482, 190, 782}));
  // A panel too short for its content: the transcript keeps its top and has
  // no height instead of a negative one.
  const PanelLayout short_panel = panel_layout(320, 100, 96, {true, true});
  EXPECT_EQ(short_panel.transcript, (Rect{8, 106, 316, 106}));
}

TEST(PanelLayout, PresetSelectorOnlyForDocumentKinds) {
  struct KindCase {
    TargetKind kind;
    bool shown;
  } cases[] = {{TargetKind::Connector, false},
               {TargetKind::EditControl, true},
               {TargetKind::Hangul, true},
               {TargetKind::Office, true},
               {TargetKind::Browser, false}};
  for (const KindCase& c : cases) EXPECT_EQ(shows_preset_selector(c.kind), c.shown) << static_cast<int>(c.kind);
}

}  // namespace
}  // namespace lumaro::hook
