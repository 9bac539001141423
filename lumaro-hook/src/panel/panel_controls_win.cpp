#include "panel/panel_controls_win.h"

#include <algorithm>
#include <string>

#include "attach/module_win.h"
#include "base/text_win.h"
#include "conversation/transcript_win.h"
#include "log/log.h"
#include "panel/input_box_win.h"
#include "panel/login_button.h"
#include "panel/panel_fonts.h"
#include "panel/panel_layout.h"
#include "panel/shaped_control_win.h"
#include "panel/shaping_scope_win.h"
#include "panel/strip.h"
#include "panel/z_order_win.h"
#include "render/colours.h"

namespace lumaro::hook {
namespace {

constexpr const wchar_t* kPresetLabels[] = {L"프리셋 없음", L"개조식 변환", L"문체 규칙 정리",
                                            L"○ 문장 + ► 시사점 서술 폼"};

// Made inside the caller's shaping scope; from then on the control lays out
// its text inside one on its own.
HWND create_control(HWND panel, const wchar_t* cls, const wchar_t* text, DWORD style, int id) noexcept {
  HWND control = CreateWindowExW(0, cls, text, style | WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, panel,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_module, nullptr);
  shape_in_scope(control);
  return control;
}

HFONT make_font(int height, int weight, const wchar_t* face) noexcept {
  return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0, face);
}

void set_font(HWND control, HFONT font) noexcept {
  if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void build_fonts(PanelState& state) noexcept {
  const ShapingScope shaping;
  PanelUi& ui = state.ui;
  const PanelFontSizes sizes = panel_font_sizes(static_cast<int>(state.dpi));
  // The controls drop their old font before it is deleted.
  UniqueFont control(make_font(sizes.control, kNormalWeight, kControlFontFace));
  for (HWND c : {ui.model, ui.input, ui.login, ui.preset}) set_font(c, control.get());
  ui.control_font = std::move(control);
  ui.bold_font.reset(make_font(sizes.bold, kBoldWeight, kControlFontFace));
  ui.status_font.reset(make_font(sizes.status, kNormalWeight, kControlFontFace));
  ui.title_font.reset(make_font(sizes.title, kSemiboldWeight, kTitleFontFace));
  ui.glyph_font.reset();  // made by the send button's painting for its size
  ui.glyph_font_height = 0;
  ui.fonts_dpi = state.dpi;
}

std::string target_exe(HWND target) {
  (void)target;  // the panel lives in its target's process
  wchar_t path[1024];
  const DWORD n = GetModuleFileNameW(nullptr, path, 1024);
  return n > 0 && n < 1024 ? to_utf8(std::wstring_view(path, n)) : std::string();
}

void move(HWND control, const Rect& r) noexcept {
  if (control) MoveWindow(control, r.left, r.top, std::max(r.width(), 0), std::max(r.height(), 0), TRUE);
}

// The controls, their fonts and their first layout; false when the
// transcript could not be made.
bool create_shaped_controls(PanelState& state) {
  const ShapingScope shaping;
  PanelUi& ui = state.ui;
  HWND panel = state.panel;
  ui.exe = target_exe(state.target);
  ui.model = create_control(panel, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kModelSelectorId);
  ui.transcript = create_control(panel, L"RICHEDIT50W", L"",
                                 ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL, kTranscriptId);
  if (ui.transcript) set_up_transcript(ui.transcript);
  ui.input = create_control(panel, L"EDIT", L"", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP,
                            kInputBoxId);
  if (ui.input) {
    SendMessageW(ui.input, EM_LIMITTEXT, kInputLimit, 0);
    subclass_input_box(ui.input, panel);
  }
  ui.send = create_control(panel, L"BUTTON", L"보내기", BS_OWNERDRAW, kSendButtonId);
  ui.login = create_control(panel, L"BUTTON", L"로그인", BS_PUSHBUTTON, kLoginButtonId);
  if (ui.login) ShowWindow(ui.login, SW_HIDE);
  ui.preset = create_control(panel, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kPresetSelectorId);
  if (ui.preset) {
    ShowWindow(ui.preset, SW_HIDE);
    for (const wchar_t* label : kPresetLabels) {
      SendMessageW(ui.preset, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
    }
    SendMessageW(ui.preset, CB_SETCURSEL, 0, 0);
  }
  build_fonts(state);
  layout(state);
  return ui.transcript != nullptr;
}

}  // namespace

void create_controls(PanelState& state) {
  if (!create_shaped_controls(state)) log_line("RichEdit 생성 실패(Msftedit.dll)");
}

void rebuild_fonts_and_layout(PanelState& state) {
  build_fonts(state);
  layout(state);
}

void layout(PanelState& state) {
  const ShapingScope shaping;
  PanelUi& ui = state.ui;
  if (!state.panel) return;
  RECT client;
  GetClientRect(state.panel, &client);
  const int dpi = static_cast<int>(state.dpi);
  const int width = panel_width_pixels(state.settings.panel_width, dpi);
  const LoginButtonLook login = login_button_look(ui.providers, ui.current_provider);
  PanelLayoutOptions options;
  options.login_button = login.visible;
  options.preset_selector = shows_preset_selector(classify(ui.exe).kind);
  const PanelLayout at = panel_layout(width, client.bottom, dpi, options);

  move(ui.model, at.model_selector);
  move(ui.transcript, at.transcript);
  move(ui.input, at.input_box);
  move(ui.send, at.send_button);
  if (ui.preset) {
    if (at.preset_selector) {
      move(ui.preset, *at.preset_selector);
      ShowWindow(ui.preset, SW_SHOWNA);
    } else {
      ShowWindow(ui.preset, SW_HIDE);
    }
  }
  if (ui.login) {
    SetWindowTextW(ui.login, to_wide(login.text).c_str());
    EnableWindow(ui.login, login.enabled);
    if (at.login_button) {
      move(ui.login, *at.login_button);
      ShowWindow(ui.login, SW_SHOWNA);
    } else {
      ShowWindow(ui.login, SW_HIDE);
    }
  }
  InvalidateRect(state.panel, nullptr, FALSE);
}

std::string input_text(const PanelState& state) {
  if (!state.ui.input) return {};
  const int n = GetWindowTextLengthW(state.ui.input);
  if (n <= 0) return {};
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(state.ui.input, text.data(), n + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return to_utf8(text);
}

}  // namespace lumaro::hook
