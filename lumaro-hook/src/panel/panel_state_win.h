// One attached target window's panel. Created at attach on the target's GUI
// thread, owned through the target's subclass (it is the subclass reference
// data) and freed by free_panel at release, on that same thread. The panel
// and icon windows reach it directly: the pointer travels in CreateWindowExW's
// lpCreateParams and stays in the window's GWLP_USERDATA until free_panel
// clears it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/unique_any_win.h"
#include "conversation/conversation.h"
#include "conversation/link_clicks.h"
#include "ipc/messages.h"
#include "panel/icon_placement.h"
#include "panel/panel_settings.h"
#include "panel/strip_animation.h"

namespace lumaro::hook {

// Timers the panel sets on its target window; release kills them.
inline constexpr UINT_PTR kAnimationTimerId = 0x5A1D0001;
inline constexpr UINT_PTR kReshowTimerId = 0x5A1D0002;

// The panel's controls and what they show. Handles are children of the
// panel window and go with it.
struct PanelUi {
  HWND model = nullptr;       // 101 model selector
  HWND transcript = nullptr;  // 102 rich edit
  HWND input = nullptr;       // 103 question box
  HWND send = nullptr;        // 104 owner-drawn send / stop
  HWND login = nullptr;       // 105
  HWND preset = nullptr;      // 106
  UniqueFont control_font;    // S(13)
  UniqueFont bold_font;       // S(13) bold
  UniqueFont status_font;     // S(12)
  UniqueFont title_font;      // "Segoe UI" semibold S(15)
  UniqueFont glyph_font;      // send glyph, sized for the button
  int glyph_font_height = 0;
  UINT fonts_dpi = 0;         // what the fonts were made for
  std::string exe;            // the target's executable path, UTF-8
  // What the conversation shows in the header (filled by the conversation).
  std::string status_text;
  bool status_ok = false;
  std::string shown_status;  // the status line last drawn, logged when it changes
  std::vector<ProviderEntry> providers;
  std::vector<ModelEntry> models;  // what the model selector lists, in order
  std::string current_provider;
  std::string current_model;
  bool mask_personal = true;  // the host masks personal data before a question leaves
  bool busy = false;  // a question is running: the send button stops it
  uint64_t last_connection = 0;  // the pipe's connection number when the panel last looked
  size_t turn_events = 0;       // how many host events the next turn may show (0: not yet set)
  LinkClicks link_clicks;       // which presses and releases on the apply links are clicks
};

struct PanelState {
  HWND target = nullptr;  // also the panel's "w"
  PanelSettings settings;
  UINT dpi = 96;
  HWND panel = nullptr;  // either window may be missing if creation failed
  HWND icon = nullptr;
  bool detaching = false;
  bool open = false;
  int wanted_width = 0;    // strip width the panel asks for, pixels
  int reserved_width = 0;  // strip width the last frame calculation took
  StripAnimation anim;  // the open/close spring and what it cost
  bool panel_shown = false;
  bool icon_shown = false;
  bool panel_active = false;  // the user is in the panel: keep the caption active
  bool minimised = false;
  bool recalculating = false;  // inside apply_width's frame change: it places the panel after
  std::optional<IconMethod> icon_method;  // how the icon was last placed; none yet
  int icon_size = 0;    // side of the rendered icon image, 0 when it must be rendered again
  PanelUi ui;
  // Made with the controls; null when the panel window could not be made.
  std::unique_ptr<Conversation> conversation;
};

// For the window procedures of the panel and the icon: records the state at
// WM_NCCREATE (from lpCreateParams) and forgets it at WM_NCDESTROY, and
// returns the window's state, or null once the panel is being freed.
PanelState* track_panel_state(HWND own_window, UINT message, LPARAM lparam) noexcept;

// Frees everything the panel owns, whether or not its target still exists:
// each of its windows that still exists and still belongs to this state is
// destroyed (a destroyed target has taken them along already), then the
// state itself. Call only when no frame of the DLL uses the state any more.
void free_panel(PanelState* state) noexcept;

}  // namespace lumaro::hook
