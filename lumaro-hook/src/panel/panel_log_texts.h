// The log lines of docking and animation, built from plain values so their
// wording is checked natively. Window handles are given as their numeric
// value and print as "0x" and lower-case hexadecimal. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "panel/animation_timing.h"
#include "panel/icon_placement.h"
#include "render/rect.h"

namespace lumaro::hook {

// "애니메이션 완료 hwnd=0x1a2b 12단계 200ms, 앱 재배치 최대 900us 평균 400us";
// the step count shows as at least 1.
std::string animation_done_text(uint64_t target, const AnimationTiming& timing, uint64_t elapsed_ms);

// "input_rect=l,t,r,b combo_rect=l,t,r,b login_rect=l,t,r,b", screen
// rectangles. A drop-down selector's window rectangle includes its list, so
// the selector's logged bottom is its top plus the smaller of the input box's
// height and 40.
std::string control_rects_text(const Rect& input, const Rect& combo, const Rect& login);

// "아이콘 위치 방식 hwnd=0x1a2b DWM 캡션 버튼 기준 icon_rect=l,t,r,b".
std::string icon_method_log_text(uint64_t target, const IconPlacement& placement);

// "DPI 변경 hwnd=0x1a2b dpi=144".
std::string dpi_changed_text(uint64_t target, int dpi);

}  // namespace lumaro::hook
