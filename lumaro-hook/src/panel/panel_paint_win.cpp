#include "panel/panel_paint_win.h"

#include <algorithm>

#include "attach/thread_state_win.h"
#include "base/text_win.h"
#include "base/unique_any_win.h"
#include "ipc/window_handle_win.h"
#include "log/log.h"
#include "panel/header_text.h"
#include "panel/panel_fonts.h"
#include "panel/panel_layout.h"
#include "panel/send_button_look.h"
#include "panel/shaping_scope_win.h"
#include "panel/strip.h"
#include "panel/z_order_win.h"
#include "pipe/pipe_client_win.h"
#include "render/colours.h"
#include "render/panel_background.h"

namespace lumaro::hook {
namespace {

constexpr UINT kTextFlags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;

// This thread's background image for (W, H, dpi), rendered when the key
// changed; null when it cannot be had (too large, out of memory, no record).
const render::PixelBuffer* background(int width, int height, int dpi) noexcept {
  CachedBackground* cached = thread_background();
  if (!cached) return nullptr;
  render::PixelBuffer& image = cached->image;
  if (image.empty() || image.width != width || image.height != height || cached->dpi != dpi) {
    try {
      image = render::render_panel_background(width, height, dpi);
      image.width = width;
      image.height = height;
    } catch (...) {
      image = render::PixelBuffer{};
    }
    cached->dpi = dpi;
  }
  return image.empty() ? nullptr : &image;
}

// The image is laid out for the full width W; while the panel slides or the
// window is too narrow, only its left part shows.
void draw_background(HDC dc, int client_width, const render::PixelBuffer& image) noexcept {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const int w = std::min(client_width, image.width);
  StretchDIBits(dc, 0, 0, w, image.height, 0, 0, w, image.height, image.pixels.data(), &info, DIB_RGB_COLORS,
                SRCCOPY);
}

void draw_text(HDC dc, const std::wstring& text, const Rect& r, HFONT font, uint32_t colour) noexcept {
  const SelectedObject selected(dc, font);
  SetTextColor(dc, colour_ref(colour));
  RECT box = {r.left, r.top, r.right, r.bottom};
  const ShapingScope shaping;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, kTextFlags);
}

void fill(HDC dc, const RECT& r, uint32_t colour) noexcept {
  const UniqueBrush brush(CreateSolidBrush(colour_ref(colour)));
  if (brush) FillRect(dc, &r, brush.get());
}

void paint_into(PanelState& state, HDC dc, const RECT& client) {
  const int dpi = static_cast<int>(state.dpi);
  const int width = panel_width_pixels(state.settings.panel_width, dpi);
  const int height = client.bottom;
  if (const render::PixelBuffer* image = background(width, height, dpi)) {
    draw_background(dc, client.right, *image);
  } else {
    fill(dc, client, render::kBackgroundColour);
  }
  const PanelLayout at = panel_layout(width, height, dpi, {});
  SetBkMode(dc, TRANSPARENT);
  draw_text(dc, L"Lumaro", at.title, state.ui.title_font.get(), render::kTitleColour);
  HeaderStatus status;
  status.connected = pipe_connected();
  status.status = state.ui.status_text;
  status.status_ok = state.ui.status_ok;
  status.exe = state.ui.exe;
  const HeaderText header = header_text(status);
  draw_text(dc, to_wide(header.text), at.status_line, state.ui.status_font.get(), header.colour);
  // What the user was shown, for a report or a test: once per change.
  if (header.text != state.ui.shown_status) {
    state.ui.shown_status = header.text;
    log_line("상태줄 hwnd=" + hex_window(state.target) + " " + header.text);
  }
}

}  // namespace

void paint_panel(PanelState& state, HWND panel) noexcept {
  const UniquePaintDC screen(panel);
  if (!screen) return;
  RECT client;
  GetClientRect(panel, &client);
  const UniqueMemoryDC memory(CreateCompatibleDC(screen.get()));
  const UniqueBitmap bitmap(memory ? CreateCompatibleBitmap(screen.get(), std::max<LONG>(client.right, 1),
                                                            std::max<LONG>(client.bottom, 1))
                                   : nullptr);
  if (!bitmap) {
    fill(screen.get(), client, render::kBackgroundColour);
    return;
  }
  const SelectedObject selected(memory.get(), bitmap.get());
  try {
    paint_into(state, memory.get(), client);
  } catch (...) {
    fill(memory.get(), client, render::kBackgroundColour);  // out of memory for a text
  }
  BitBlt(screen.get(), 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
}

void draw_send_button(PanelState& state, const DRAWITEMSTRUCT& item) noexcept {
  HDC dc = item.hDC;
  const RECT r = item.rcItem;
  fill(dc, r, render::kCardColour);
  const SendButtonLook look = send_button_look(state.ui.busy, (item.itemState & ODS_SELECTED) != 0);
  const COLORREF disc = colour_ref(look.disc_colour);
  {
    const UniqueBrush brush(CreateSolidBrush(disc));
    const UniquePen pen(CreatePen(PS_SOLID, 1, disc));
    const SelectedObject selected_brush(dc, brush.get());
    const SelectedObject selected_pen(dc, pen.get());
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
  }

  const int glyph = send_glyph_height(r.right - r.left);
  PanelUi& ui = state.ui;
  if (!ui.glyph_font || ui.glyph_font_height != glyph) {
    ui.glyph_font.reset(CreateFontW(-glyph, 0, 0, 0, kBoldWeight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0,
                                    kSendGlyphFontFace));
    ui.glyph_font_height = glyph;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  const SelectedObject selected_font(dc, ui.glyph_font.get());
  RECT box = r;
  const ShapingScope shaping;
  DrawTextW(dc, look.glyph, -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

}  // namespace lumaro::hook
