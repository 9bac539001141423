#include "panel/icon_placement.h"

#include <algorithm>

#include "render/scale.h"

namespace lumaro::hook {

std::string_view icon_method_text(IconMethod method) noexcept {
  switch (method) {
    case IconMethod::caption_buttons:
      return "DWM 캡션 버튼 기준";
    case IconMethod::own_title_bar:
      return "자체 제목표시줄 대체 위치";
    case IconMethod::no_dwm_bounds:
      return "DWM 값 없음 대체 위치";
  }
  return "";
}

int icon_size(int dpi) noexcept { return render::scale_length(24, dpi); }

bool caption_tall_enough(const Rect& window, const Rect& client, int dpi) noexcept {
  return client.top - window.top >= render::scale_length(32, dpi);
}

IconPlacement place_icon_rect(const IconPlacementInput& in) noexcept {
  const render::Scale S{in.dpi};
  const int s = icon_size(in.dpi);
  IconPlacement out;
  if (!caption_tall_enough(in.window, in.client, in.dpi)) {
    out.method = IconMethod::own_title_bar;
  } else if (!in.caption_buttons || in.caption_buttons->empty()) {
    out.method = IconMethod::no_dwm_bounds;
  } else {
    out.method = IconMethod::caption_buttons;
  }

  // A maximised window hangs over its monitor's edges by its frame; the
  // fallback position is measured from the visible part.
  std::optional<Rect> visible;
  if (in.maximised && in.work_area) {
    const Rect clamped{std::max(in.window.left, in.work_area->left), std::max(in.window.top, in.work_area->top),
                       std::min(in.window.right, in.work_area->right), in.window.bottom};
    if (!clamped.empty()) visible = clamped;
  }

  int left = 0;
  int top = 0;
  if (out.method == IconMethod::caption_buttons && s < in.caption_buttons->left) {
    const Rect& buttons = *in.caption_buttons;
    left = in.window.left + buttons.left - S(6) - s;
    top = in.window.top + buttons.top + (buttons.height() - s) / 2;
  } else {
    left = (visible ? visible->right : in.window.right) - S(140);
    top = (visible ? visible->top : in.window.top) + S(6);
  }
  out.rect = {left, top, left + s, top + s};
  return out;
}

}  // namespace lumaro::hook
