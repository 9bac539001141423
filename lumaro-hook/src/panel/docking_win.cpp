#include "panel/docking_win.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "attach/bool_text.h"
#include "base/module_win.h"
#include "base/unique_any_win.h"
#include "ipc/window_handle_win.h"
#include "log/log.h"
#include "panel/dpi_win.h"
#include "panel/icon_window_win.h"
#include "panel/panel_log_texts.h"
#include "panel/panel_controls_win.h"
#include "panel/spring.h"
#include "panel/strip.h"
#include "panel/strip_animation.h"
#include "panel/z_order_win.h"
#include "render/colours.h"
#include "render/scale.h"

namespace lumaro::hook {
namespace {

constexpr UINT kReshowAfterRestoreMs = 80;
constexpr UINT kReshowAfterActivateMs = 30;

int64_t now_us() noexcept {
  LARGE_INTEGER frequency, count;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  return static_cast<int64_t>(static_cast<long double>(count.QuadPart) * 1000000.0L /
                              static_cast<long double>(frequency.QuadPart));
}

int full_width(const PanelState& state) noexcept {
  return panel_width_pixels(state.settings.panel_width, static_cast<int>(state.dpi));
}

render::Rect window_rect(HWND window) noexcept {
  RECT r = {};
  if (window) GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

uint64_t handle_value(HWND window) noexcept { return reinterpret_cast<uintptr_t>(window); }

uint64_t now() noexcept { return static_cast<uint64_t>(std::max<int64_t>(now_us(), 0)); }

void animation_step(PanelState& state) {
  StripAnimation& a = state.anim;
  const bool finished = a.step(now());
  apply_width(state);
  if (!finished) return;
  KillTimer(state.target, kAnimationTimerId);
  if (state.open) {
    log_line(control_rects_text(window_rect(state.ui.input), window_rect(state.ui.model), window_rect(state.ui.login)));
  }
  log_line(animation_done_text(handle_value(state.target), a.timing, a.elapsed_ms(now())));
}

// While the target is minimised nothing shows; the animation jumps to its end.
void finish_now(PanelState& state) {
  if (!state.anim.running()) return;
  KillTimer(state.target, kAnimationTimerId);
  state.anim.finish_now();
  apply_width(state);
}

void on_reshow_timer(PanelState& state) {
  KillTimer(state.target, kReshowTimerId);
  // Wine loses the owned popups' place in the z-order after a restore or an
  // activation; hidden and shown again they come back above the target.
  if (state.panel && state.panel_shown) {
    state.panel_shown = false;
    ShowWindow(state.panel, SW_HIDE);
  }
  if (state.icon && state.icon_shown) {
    state.icon_shown = false;
    ShowWindow(state.icon, SW_HIDE);
  }
  state.icon_size = 0;
  place_panel(state);
}

void on_dpi_changed(PanelState& state, WPARAM wparam) {
  UINT dpi = LOWORD(wparam);
  if (dpi == 0) dpi = window_dpi(state.target);
  if (dpi == state.dpi) return;
  state.dpi = dpi;
  log_line(dpi_changed_text(handle_value(state.target), static_cast<int>(dpi)));
  state.icon_size = 0;
  apply_width(state);
  if (state.panel) {
    rebuild_fonts_and_layout(state);
    InvalidateRect(state.panel, nullptr, FALSE);
  }
}

void on_nc_calc_size(PanelState& state, WPARAM wparam, LPARAM lparam) noexcept {
  if (!lparam) return;
  RECT& proposed = wparam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0] : *reinterpret_cast<RECT*>(lparam);
  state.reserved_width =
      reserved_strip_width(state.wanted_width, proposed.left, proposed.right, static_cast<int>(state.dpi));
  proposed.right -= state.reserved_width;
}

// Until the panel covers the strip, it shows the panel's background rather
// than whatever the window had there before.
void paint_strip(const PanelState& state) noexcept {
  if (state.reserved_width <= 0) return;
  RECT window, client;
  if (!GetWindowRect(state.target, &window) || !GetClientRect(state.target, &client)) return;
  MapWindowPoints(state.target, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const RECT strip = {client.right - window.left, client.top - window.top,
                      client.right - window.left + state.reserved_width, client.bottom - window.top};
  const UniqueWindowDC dc(state.target, GetWindowDC(state.target));
  if (!dc) return;
  const UniqueBrush brush(CreateSolidBrush(colour_ref(render::kBackgroundColour)));
  if (brush) FillRect(dc.get(), &strip, brush.get());
}

}  // namespace

bool running_on_wine() noexcept {
  using VersionFn = const char*(CDECL*)();
  static constinit LazyExport<VersionFn> version(
      []() noexcept { return optional_export<VersionFn>(L"ntdll.dll", "wine_get_version"); });
  return version.get() != nullptr;
}

void toggle(PanelState& state, bool open) {
  state.open = open;
  log_line("열림=" + std::string(bool_text(open)) + " hwnd=" + hex_window(state.target) + " 방식 " +
           std::string(animation_name(state.settings.anim)));
  if (state.anim.toggle(open, now()) && !SetTimer(state.target, kAnimationTimerId, kAnimationTickMs, nullptr)) {
    state.anim.timer_failed();  // no timer: open or close at once
  }
  apply_width(state);
}

void apply_width(PanelState& state) {
  const int wanted = state.anim.wanted_width(full_width(state), state.settings.anim);
  if (wanted != state.wanted_width) {
    state.wanted_width = wanted;
    const int64_t start = now_us();
    // The target's size and position messages during the change would place
    // the panel for a frame that is not final yet; it is placed once below.
    state.recalculating = true;
    SetWindowPos(state.target, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    state.recalculating = false;
    state.anim.timing.add_recalculation(static_cast<uint64_t>(std::max<int64_t>(now_us() - start, 0)));
  }
  place_panel(state);
}

void place_panel(PanelState& state) {
  HWND panel = state.panel;
  if (!panel) {
    place_icon(state);
    return;
  }
  std::optional<render::Rect> rect;
  if (!state.detaching && IsWindowVisible(state.target) && !IsIconic(state.target) && state.reserved_width > 0) {
    RECT client;
    GetClientRect(state.target, &client);
    MapWindowPoints(state.target, nullptr, reinterpret_cast<POINT*>(&client), 2);
    rect = panel_rect_in_strip({client.left, client.top, client.right, client.bottom}, state.reserved_width,
                               state.anim.progress(), full_width(state),
                               state.settings.anim);
  }
  if (rect) {
    RECT now;
    GetWindowRect(panel, &now);
    const bool same_size = now.right - now.left == rect->width() && now.bottom - now.top == rect->height();
    const bool same_place = same_size && now.left == rect->left && now.top == rect->top;
    const UINT copy = same_size ? 0 : SWP_NOCOPYBITS;
    if (state.panel_shown && IsWindowVisible(panel)) {
      if (!is_above(panel, state.target)) {
        SetWindowPos(panel, window_before(state.target), 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      }
      if (!same_place) {
        SetWindowPos(panel, nullptr, rect->left, rect->top, rect->width(), rect->height(),
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER | copy);
        UpdateWindow(panel);
      }
    } else {
      SetWindowPos(panel, window_before(state.target), rect->left, rect->top, rect->width(), rect->height(),
                   SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | copy);
      state.panel_shown = true;
      UpdateWindow(panel);
    }
  } else if (state.panel_shown || IsWindowVisible(panel)) {
    state.panel_shown = false;
    ShowWindow(panel, SW_HIDE);
  }
  place_icon(state);
}

WPARAM nc_activate_wparam(const PanelState& state, WPARAM wparam) noexcept {
  return !wparam && state.panel_active ? TRUE : wparam;
}

std::optional<LRESULT> after_target_message(PanelState& state, UINT message, WPARAM wparam, LPARAM lparam,
                                            LRESULT result) {
  switch (message) {
    case WM_NCCALCSIZE:
      on_nc_calc_size(state, wparam, lparam);
      return result;
    case WM_NCPAINT:
      paint_strip(state);
      return result;
    case WM_MOVE:
    case WM_SHOWWINDOW:
    case WM_SETTINGCHANGE:
    case WM_WINDOWPOSCHANGED:
    case WM_DISPLAYCHANGE:
      if (!state.recalculating) place_panel(state);
      return std::nullopt;
    case WM_SIZE: {
      const bool was_minimised = state.minimised;
      state.minimised = wparam == SIZE_MINIMIZED;
      if (state.minimised && !was_minimised) finish_now(state);
      if (was_minimised && !state.minimised && running_on_wine()) {
        SetTimer(state.target, kReshowTimerId, kReshowAfterRestoreMs, nullptr);
      }
      if (!state.recalculating) place_panel(state);
      return std::nullopt;
    }
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE && running_on_wine() && state.panel &&
          reinterpret_cast<HWND>(lparam) == state.panel && state.panel_shown) {
        SetTimer(state.target, kReshowTimerId, kReshowAfterActivateMs, nullptr);
      }
      return std::nullopt;
    case WM_TIMER:
      if (lparam != 0) return std::nullopt;
      if (wparam == kAnimationTimerId) {
        if (state.anim.running()) animation_step(state);
        return 0;
      }
      if (wparam == kReshowTimerId) {
        on_reshow_timer(state);
        return 0;
      }
      return std::nullopt;
    case WM_DPICHANGED:
      on_dpi_changed(state, wparam);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace lumaro::hook
