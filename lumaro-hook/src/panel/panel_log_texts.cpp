#include "panel/panel_log_texts.h"

#include <algorithm>

#include "base/hex.h"

namespace lumaro::hook {
namespace {

std::string rect_text(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

}  // namespace

std::string animation_done_text(uint64_t target, const AnimationTiming& timing, uint64_t elapsed_ms) {
  return "애니메이션 완료 hwnd=" + hex_text(target) + " " + std::to_string(std::max<uint32_t>(timing.steps, 1)) +
         "단계 " + std::to_string(elapsed_ms) + "ms, 앱 재배치 최대 " + std::to_string(timing.longest_us) + "us 평균 " +
         std::to_string(timing.average_us()) + "us";
}

std::string control_rects_text(const Rect& input, const Rect& combo, const Rect& login) {
  Rect shown_combo = combo;
  shown_combo.bottom = combo.top + std::min(input.height(), 40);
  return "input_rect=" + rect_text(input) + " combo_rect=" + rect_text(shown_combo) + " login_rect=" + rect_text(login);
}

std::string icon_method_log_text(uint64_t target, const IconPlacement& placement) {
  return "아이콘 위치 방식 hwnd=" + hex_text(target) + " " + std::string(icon_method_text(placement.method)) +
         " icon_rect=" + rect_text(placement.rect);
}

std::string dpi_changed_text(uint64_t target, int dpi) {
  return "DPI 변경 hwnd=" + hex_text(target) + " dpi=" + std::to_string(dpi);
}

}  // namespace lumaro::hook
