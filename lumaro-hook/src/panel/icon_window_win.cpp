#include "panel/icon_window_win.h"

#include <cstring>
#include <optional>

#include "attach/entry_scope.h"
#include "attach/module_win.h"
#include "panel/modal_probe_win.h"
#include "panel/panel_classes_win.h"
#include "panel/docking_win.h"
#include "panel/icon_placement.h"
#include "panel/panel_log_texts.h"
#include "panel/z_order_win.h"

#include <dwmapi.h>

#include <string>

#include "base/unique_any_win.h"
#include "ipc/window_handle_win.h"
#include "log/log.h"
#include "render/caption_icon.h"

namespace lumaro::hook {
namespace {

// A press and release inside the icon, the press having captured the mouse,
// is a click.
LRESULT on_button_up(HWND window, LPARAM lparam, PanelState* state) {
  const bool had_capture = GetCapture() == window;
  if (had_capture) ReleaseCapture();
  RECT client;
  GetClientRect(window, &client);
  const POINT at = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  if (had_capture && PtInRect(&client, at) && state && !state->detaching) toggle(*state, !state->open);
  return 0;
}

render::Rect to_rect(const RECT& r) noexcept { return {r.left, r.top, r.right, r.bottom}; }

// DWM's caption button bounds relative to the window; nothing when DWM does
// not say (Wine, classic themes) or gives an empty rectangle.
std::optional<render::Rect> caption_button_bounds(HWND target) noexcept {
  RECT bounds = {};
  if (FAILED(DwmGetWindowAttribute(target, DWMWA_CAPTION_BUTTON_BOUNDS, &bounds, sizeof bounds))) {
    return std::nullopt;
  }
  return to_rect(bounds);
}

std::optional<render::Rect> work_area(HWND target) noexcept {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  HMONITOR monitor = MonitorFromWindow(target, MONITOR_DEFAULTTONEAREST);
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
  return to_rect(info.rcWork);
}

// Hands the rendered image of side `size` to the layered window at `at`.
bool show_icon_image(HWND icon, int size, POINT at) noexcept {
  const render::PixelBuffer image = [&]() noexcept {
    try {
      return render::render_caption_icon(size);
    } catch (...) {
      return render::PixelBuffer{};
    }
  }();
  if (image.empty()) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const UniqueWindowDC screen(nullptr, GetDC(nullptr));
  const UniqueMemoryDC memory(CreateCompatibleDC(screen.get()));
  void* bits = nullptr;
  const UniqueBitmap bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!memory || !bitmap || !bits) return false;
  std::memcpy(bits, image.pixels.data(), image.pixels.size() * sizeof(uint32_t));
  const SelectedObject selected(memory.get(), bitmap.get());
  SIZE extent = {size, size};
  POINT origin = {0, 0};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return UpdateLayeredWindow(icon, screen.get(), &at, &extent, memory.get(), &origin, 0, &blend, ULW_ALPHA) != FALSE;
}

void hide_icon(PanelState& state) noexcept {
  const bool visible = IsWindowVisible(state.icon) != FALSE;
  state.icon_shown = false;
  if (visible) ShowWindow(state.icon, SW_HIDE);
}

}  // namespace

void place_icon(PanelState& state) {
  HWND icon = state.icon;
  if (!icon) return;
  if (state.detaching || !IsWindowVisible(state.target) || IsIconic(state.target)) {
    hide_icon(state);
    return;
  }
  const int dpi = static_cast<int>(state.dpi);
  RECT window, client;
  GetWindowRect(state.target, &window);
  GetClientRect(state.target, &client);
  MapWindowPoints(state.target, nullptr, reinterpret_cast<POINT*>(&client), 2);
  IconPlacementInput input;
  input.window = to_rect(window);
  input.client = to_rect(client);
  input.dpi = dpi;
  if (caption_tall_enough(input.window, input.client, dpi)) input.caption_buttons = caption_button_bounds(state.target);
  input.maximised = IsZoomed(state.target) != FALSE;
  if (input.maximised) input.work_area = work_area(state.target);
  const IconPlacement placed = place_icon_rect(input);

  if (placed.method != state.icon_method) {
    state.icon_method = placed.method;
    log_line(icon_method_log_text(reinterpret_cast<uintptr_t>(state.target), placed));
  }
  const int size = icon_size(dpi);
  const POINT at = {placed.rect.left, placed.rect.top};
  if (size != state.icon_size) {
    if (!show_icon_image(icon, size, at)) return;
    state.icon_size = size;
  }
  if (state.icon_shown && IsWindowVisible(icon) && is_above(icon, state.target)) {
    SetWindowPos(icon, nullptr, at.x, at.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
  } else {
    SetWindowPos(icon, window_before(state.target), at.x, at.y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
  }
  state.icon_shown = true;
}

HWND create_icon_window(PanelState& state) noexcept {
  return CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW, kIconClass, L"Lumaro", WS_POPUP, 0, 0,
                         0, 0, state.target, nullptr, g_module, &state);
}

LRESULT CALLBACK icon_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  EntryScope scope;
  PanelState* state = track_panel_state(window, message, lparam);
  if (state && !state->detaching && run_modal_probe(window, message, wparam)) return 0;
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
      SetCapture(window);
      return 0;
    case WM_LBUTTONUP:
      try {
        return on_button_up(window, lparam, state);
      } catch (...) {
        return 0;  // out of memory for the log line; the click is lost
      }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace lumaro::hook
