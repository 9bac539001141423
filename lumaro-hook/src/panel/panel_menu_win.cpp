#include "panel/panel_menu_win.h"

#include "base/unique_any_win.h"
#include "log/log.h"
#include "panel/conversation_view_win.h"
#include "render/scale.h"

namespace lumaro::hook {
namespace {

constexpr UINT kMaskItem = 1;

// A keyboard request has no point: the menu opens below the header's left end.
POINT menu_point(const PanelState& state, LPARAM lparam) {
  if (lparam != -1) return {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  const int dpi = static_cast<int>(state.dpi);
  POINT p = {render::scale_length(8, dpi), render::scale_length(44, dpi)};
  ClientToScreen(state.panel, &p);
  return p;
}

}  // namespace

void show_panel_menu(PanelState& state, LPARAM lparam) {
  UniqueMenu menu(CreatePopupMenu());
  if (!menu) return;
  const UINT checked = state.ui.mask_personal ? MF_CHECKED : MF_UNCHECKED;
  if (!AppendMenuW(menu.get(), MF_STRING | checked, kMaskItem, kMaskMenuText)) return;
  const POINT at = menu_point(state, lparam);
  log_line(std::string("패널 메뉴 열림 개인정보 가리기 ") + (state.ui.mask_personal ? "켬" : "끔"));
  const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                         at.x, at.y, state.panel, nullptr));
  // The menu's loop ran the application's messages: the panel may be on its
  // way out by now.
  if (chosen == kMaskItem && !state.detaching) switch_masking(state, !state.ui.mask_personal);
}

}  // namespace lumaro::hook
