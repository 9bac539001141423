#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/header_text.h"
#include "panel/login_button.h"
#include "panel/panel_fonts.h"
#include "panel/panel_log_texts.h"
#include "panel/send_button_look.h"

namespace lumaro::hook {
namespace {

TEST(HeaderText, StatusLineByConnectionAndStatus) {
  struct Case {
    HeaderStatus status;
    HeaderText expected;
  } cases[] = {
      {{false, "무시됨", true, "C:\\Windows\\notepad.exe"},
       {"● Lumaro 실행 안 됨 · lumaro-host.exe 를 실행하십시오", 0xC0392B}},
      {{true, "Claude 준비됨", true, "C:\\Windows\\notepad.exe"}, {"● Claude 준비됨", 0x2F8A4C}},
      {{true, "로그인 필요", false, "C:\\Windows\\notepad.exe"}, {"● 로그인 필요", 0xC0392B}},
      {{true, "", true, "C:\\Windows\\notepad.exe"}, {"● 메모장 연결 확인 중", 0x8A8FA3}},
      {{true, "", false, "D:\\tools\\my.tool.exe"}, {"● my.tool 연결 확인 중", 0x8A8FA3}},
      {{true, "", false, ""}, {"● 대상 앱 연결 확인 중", 0x8A8FA3}},
  };
  for (const Case& c : cases) EXPECT_EQ(header_text(c.status), c.expected) << c.expected.text;
}

TEST(LoginButton, ShownOnlyWhenTheProviderNeedsTheUser) {
  struct Case {
    LoginState state;
    LoginButtonLook expected;
  } cases[] = {
      {LoginState::out, {true, true, "Claude 로그인"}},
      {LoginState::missing, {true, false, "Claude 연결 프로그램 없음"}},
      {LoginState::logging_in, {true, false, "Claude 로그인 진행 중 (브라우저 확인)"}},
      {LoginState::unknown, {}},
      {LoginState::checking, {}},
      {LoginState::in, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(login_button_look(c.state, "Claude"), c.expected) << static_cast<int>(c.state);
}

TEST(LoginButton, FollowsTheCurrentProviderEntry) {
  const std::vector<ProviderEntry> providers = {{"claude", "Claude", LoginState::in},
                                                {"gemini", "Gemini", LoginState::missing}};
  EXPECT_EQ(login_button_look(providers, "gemini"), (LoginButtonLook{true, false, "Gemini 연결 프로그램 없음"}));
  EXPECT_FALSE(login_button_look(providers, "claude").visible);
  EXPECT_FALSE(login_button_look(providers, "chatgpt").visible);  // no such entry
  EXPECT_FALSE(login_button_look({}, "").visible);
}

TEST(SendButtonLook, ColourAndGlyphByBusyAndPressed) {
  struct Case {
    bool busy, pressed;
    uint32_t colour;
    std::wstring glyph;
  } cases[] = {
      {false, false, 0x2F5BD3, L"\u2191"},
      {false, true, 0x1F46A8, L"\u2191"},
      {true, false, 0xC0392B, L"\u25A0"},
      {true, true, 0xC0392B, L"\u25A0"},
  };
  for (const Case& c : cases) {
    const SendButtonLook look = send_button_look(c.busy, c.pressed);
    EXPECT_EQ(look.disc_colour, c.colour) << c.busy << c.pressed;
    EXPECT_EQ(std::wstring(look.glyph), c.glyph) << c.busy << c.pressed;
  }
}

TEST(PanelFonts, SizesPerDpi) {
  EXPECT_EQ(panel_font_sizes(96), (PanelFontSizes{13, 13, 12, 15}));
  EXPECT_EQ(panel_font_sizes(0), (PanelFontSizes{13, 13, 12, 15}));
  EXPECT_EQ(panel_font_sizes(120), (PanelFontSizes{16, 16, 15, 19}));
  EXPECT_EQ(panel_font_sizes(144), (PanelFontSizes{20, 20, 18, 23}));
  EXPECT_EQ(panel_font_sizes(192), (PanelFontSizes{26, 26, 24, 30}));
  EXPECT_EQ(send_glyph_height(32), 17);
  EXPECT_EQ(send_glyph_height(48), 26);
  EXPECT_EQ(send_glyph_height(0), 1);
}

TEST(PanelLogTexts, Wording) {
  AnimationTiming timing;
  EXPECT_EQ(animation_done_text(0x1a2b, timing, 0), "애니메이션 완료 hwnd=0x1a2b 1단계 0ms, 앱 재배치 최대 0us 평균 0us");
  for (int i = 0; i < 40; ++i) timing.add_step();
  timing.add_recalculation(900);
  timing.add_recalculation(300);
  timing.add_recalculation(0);
  EXPECT_EQ(animation_done_text(0x1a2b, timing, 655),
            "애니메이션 완료 hwnd=0x1a2b 40단계 655ms, 앱 재배치 최대 900us 평균 400us");

  EXPECT_EQ(control_rects_text({724, 620, 962, 680}, {824, 110, 974, 410}, {0, 0, 0, 0}),
            "input_rect=724,620,962,680 combo_rect=824,110,974,150 login_rect=0,0,0,0");
  EXPECT_EQ(control_rects_text({24, 520, 262, 540}, {124, 10, 274, 310}, {12, 72, 308, 100}),
            "input_rect=24,520,262,540 combo_rect=124,10,274,30 login_rect=12,72,308,100");

  EXPECT_EQ(icon_method_log_text(0x30042, {IconMethod::no_dwm_bounds, {760, 106, 784, 130}}),
            "아이콘 위치 방식 hwnd=0x30042 DWM 값 없음 대체 위치 icon_rect=760,106,784,130");
  EXPECT_EQ(dpi_changed_text(0x30042, 144), "DPI 변경 hwnd=0x30042 dpi=144");
}

TEST(AnimationTiming, TotalSaturates) {
  AnimationTiming timing;
  timing.add_recalculation(UINT64_MAX - 5);
  timing.add_recalculation(10);
  EXPECT_EQ(timing.total_us, UINT64_MAX);
  EXPECT_EQ(timing.longest_us, UINT64_MAX - 5);
  EXPECT_EQ(timing.average_us(), UINT64_MAX / 2);
}

}  // namespace
}  // namespace lumaro::hook
