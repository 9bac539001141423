#include "panel/panel_layout.h"

#include <algorithm>

#include "render/chrome_geometry.h"
#include "render/scale.h"

namespace lumaro::hook {

bool shows_preset_selector(TargetKind kind) noexcept {
  return kind == TargetKind::EditControl || kind == TargetKind::Hangul || kind == TargetKind::Office;
}

PanelLayout panel_layout(int width, int height, int dpi, PanelLayoutOptions options) noexcept {
  const render::Scale S{dpi};
  const int W = width;
  const int H = height;
  // The painted parts come from the renderer's geometry, so the controls
  // line up with the artwork drawn behind them.
  const render::ChromeGeometry chrome = render::chrome_geometry(W, H, dpi);
  const int hh = chrome.header_height;
  const int card = chrome.input_card.top;
  const int close = chrome.close_box.left;

  PanelLayout l;
  l.logo_tile = chrome.logo_tile;
  l.title = {chrome.title_left, 0, close - S(156) - S(4), hh};
  l.close_box = chrome.close_box;

  const int selector_top = (hh - S(24)) / 2;
  l.model_selector = {close - S(150) - S(6), selector_top, close - S(6), selector_top + S(300)};
  l.status_line = {S(14), hh, W - S(10), hh + S(26)};

  if (options.login_button) l.login_button = Rect{S(12), hh + S(26) + S(2), W - S(12), hh + S(26) + S(30)};

  const int transcript_top = options.login_button ? hh + S(26) + S(30) + S(6) : hh + S(26) + S(2);
  const int transcript_bottom = options.preset_selector ? card - S(24) - S(6) - S(4) : card - S(8);
  l.transcript = {S(8), transcript_top, W - S(4), std::max(transcript_bottom, transcript_top)};

  if (options.preset_selector) {
    const int top = card - S(24) - S(6);
    l.preset_selector = Rect{S(12), top, std::min(W - S(10), S(200) + S(12)), top + S(300)};
  }

  l.input_card = chrome.input_card;
  l.input_box = {S(12) + S(12), card + S(8), W - S(12) - S(8) - S(32) - S(6), H - S(12) - S(8)};
  l.send_button = chrome.send_disc;
  return l;
}

}  // namespace lumaro::hook
