// The panel as a user meets it, end to end: the real lumaro-host.exe
// (LUMARO_TEST_HOST, mock provider) attaches the DLL beside it to Wine's
// Notepad, and this program clicks, types and reads the screen back like a
// user would, inside a virtual desktop (gui_test_support_win.h). Screenshots
// of the open panel are kept in the working folder (panel-96dpi.png,
// panel-144dpi.png, panel-conversation.png) with ImageMagick's import, run as a Linux program.
//
// LUMARO_GUI_BENCH_ROUNDS=N (by hand) also opens and closes the panel N times
// with the icon and prints the figures of each animation.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/deadline.h"
#include "base/file_win.h"
#include "base/text_win.h"
#include "conversation/transcript_win.h"
#include "ipc/answer_notes.h"
#include "ipc/window_handle_win.h"
#include "ipc/window_protocol.h"
#include "main_window_win.h"
#include "paths/user_paths.h"
#include "panel/header_text.h"
#include "panel/panel_classes_win.h"
#include "render/chrome_geometry.h"
#include "render/scale.h"
#include "gui_test_support_win.h"
#include "tool_fixture_win.h"

namespace lumaro {
namespace {

using namespace std::chrono_literals;
using namespace gui;

// One Notepad at a DPI with the host attached to it, in a data folder of its own.
class PanelGui : public ::testing::Test {
 protected:
  void start(int dpi, const std::string& settings = "") {
    dpi_ = dpi;
    data_ = fresh_dir(L"lumaro-gui-");
    if (!settings.empty()) {
      CreateDirectoryW((data_ + L"\\Lumaro").c_str(), nullptr);
      ASSERT_TRUE(write_whole_file(data_ + L"\\Lumaro\\settings.txt", settings).ok());
    }
    SetEnvironmentVariableW(L"LOCALAPPDATA", data_.c_str());
    SetEnvironmentVariableW(L"LUMARO_MOCK", L"1");
    // Notepad takes the prefix's DPI when it starts; it is put back at once.
    const std::optional<DWORD> old_dpi = set_log_pixels(static_cast<DWORD>(dpi));
    pad_ = start_process(L"notepad.exe", L"");
    pad_window_ = test::main_window(pad_.pid, kWaitMs, L"Notepad");
    restore_log_pixels(old_dpi);
    ASSERT_TRUE(pad_window_);
    SetWindowPos(pad_window_, nullptr, 40, 40, 900, 640, SWP_NOZORDER);
    start_host();
    ASSERT_TRUE(host_.process);
    ASSERT_TRUE(wait_for([&] { return attached(pad_window_); })) << host_log();
    icon_ = owned_window(pad_window_, hook::kIconClass);
    panel_ = owned_window(pad_window_, hook::kPanelClass);
    ASSERT_TRUE(icon_ && panel_);
    ASSERT_TRUE(wait_for([&] { return IsWindowVisible(icon_) != FALSE; })) << pad_log();
    EXPECT_NE(pad_log().find(" dpi=" + std::to_string(dpi) + " "), std::string::npos) << pad_log();
  }

  // Starts the host (again), with host_env_ applied to our environment.
  void start_host() {
    std::wstring block = environment_block(host_env_);
    host_ = start_process(env(L"LUMARO_TEST_HOST"), L"", &block);
  }

  void TearDown() override {
    if (!host_.process) return;
    // "--quit" releases the panels; the processes go with the fixture.
    TestProcess quit = start_process(env(L"LUMARO_TEST_HOST"), L"--quit");
    if (quit.process) quit.wait(kWaitMs);
  }

  static std::optional<DWORD> set_log_pixels(DWORD dpi) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    DWORD old = 0, size = sizeof old, type = 0;
    const bool had = RegQueryValueExW(key, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&old), &size) ==
                         ERROR_SUCCESS && type == REG_DWORD;
    RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    RegCloseKey(key);
    return had ? std::optional<DWORD>(old) : std::optional<DWORD>(0);
  }
  static void restore_log_pixels(std::optional<DWORD> old) {
    if (!old) return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    if (*old) {
      RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*old), sizeof *old);
    } else {
      RegDeleteValueW(key, L"LogPixels");
    }
    RegCloseKey(key);
  }

  std::string pad_log() const { return test::process_log(data_, pad_.pid); }
  std::string host_log() const { return test::process_log(data_, host_.pid); }

  // Waits for the n-th finished animation of the panel.
  bool wait_for_animations(size_t n) {
    return wait_for([&] { return count(pad_log(), "애니메이션 완료") >= n; });
  }

  int S(int n) const { return render::scale_length(n, dpi_); }
  int full_width() const { return S(320); }

  ::testing::AssertionResult click_until_logged(const std::function<void()>& do_click, const std::string& line) {
    return gui::click_until_logged(do_click, [&] { return pad_log(); }, line);
  }

  // Opens the panel's menu on its header with the right button (the log says
  // how the switch stood) and takes its masking item with the keyboard.
  void choose_mask_switch(const std::string& shown) {
    const RECT r = window_rect(panel_);
    const std::string line = "패널 메뉴 열림 개인정보 가리기 " + shown;
    ASSERT_TRUE(click_until_logged([&] { click(r.left + S(90), r.top + S(22), true); }, line));
    ASSERT_TRUE(wait_for([&] { return FindWindowW(L"#32768", nullptr) && IsWindowVisible(FindWindowW(L"#32768", nullptr)); }));
    key(VK_DOWN);
    key(VK_RETURN);
    ASSERT_TRUE(wait_for([&] { return count(pad_log(), "개인정보 가리기 요청 ") > requests_; })) << pad_log();
    requests_ = count(pad_log(), "개인정보 가리기 요청 ");
  }

  void click_icon() {
    const RECT r = window_rect(icon_);
    ASSERT_TRUE(click_until_logged([&] { click((r.left + r.right) / 2, (r.top + r.bottom) / 2); }, "열림="));
  }
  void click_panel(int x, int y) {
    const RECT r = window_rect(panel_);
    click(r.left + x, r.top + y);
  }

  // The panel covers the strip exactly: from the client's right edge, as
  // high as the client area.
  ::testing::AssertionResult docked() {
    const RECT c = client_on_screen(pad_window_);
    const RECT p = window_rect(panel_);
    if (IsWindowVisible(panel_) && p.left == c.right && p.top == c.top && p.bottom == c.bottom &&
        p.right - p.left >= std::min(full_width(), 1)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "client " << c.left << "," << c.top << "," << c.right << "," << c.bottom
                                         << " panel " << p.left << "," << p.top << "," << p.right << "," << p.bottom
                                         << " visible " << IsWindowVisible(panel_);
  }

  // Opens with a real click on the caption icon and checks what shows.
  void open_and_look(const std::string& shot) {
    const int before = client_width(pad_window_);
    closed_width_ = before;
    ASSERT_NO_FATAL_FAILURE(click_icon());
    ASSERT_TRUE(wait_for_animations(1)) << pad_log();
    EXPECT_NE(pad_log().find("열림=true"), std::string::npos);
    ASSERT_TRUE(docked());
    EXPECT_EQ(client_width(pad_window_), before - full_width());

    const RECT p = window_rect(panel_);
    const int w = full_width();
    const int h = p.bottom - p.top;
    const int hh = S(44);
    const int b = std::max(S(1), 1);
    EXPECT_TRUE(colour_soon(p.left + S(4) + b, p.top + hh + S(100), 0xF7F8FC));  // left of the transcript
    for (int col = 0; col < b; ++col) EXPECT_TRUE(colour_soon(p.left + col, p.top + hh + S(100), 0xD6D9E6));
    EXPECT_TRUE(colour_soon(p.left + w / 2, p.top + hh - 1, 0xD6D9E6));                // header hairline
    EXPECT_TRUE(colour_soon(p.left + S(12) + b + S(4), p.bottom - S(50), 0xFFFFFF));  // input card, left of the box
    EXPECT_TRUE(colour_soon(p.left + S(12), p.bottom - S(50), 0xD6D9E6));             // its border
    // The send disc, beside its glyph: blue.
    const auto blue = [](COLORREF c) { return GetBValue(c) > 150 && GetRValue(c) < 100; };
    const int disc_x = p.left + w - S(36) - S(10), disc_y = p.top + h - S(36) + S(10);
    EXPECT_TRUE(wait_for([&] { return blue(pixel(disc_x, disc_y)); })) << rgb_text(pixel(disc_x, disc_y));
    screenshot(shot);
  }

  int dpi_ = 96;
  int closed_width_ = 0;
  EnvChanges host_env_;  // for the host only; it runs the mock provider unless this says otherwise
  std::wstring data_;
  size_t requests_ = 0;  // masking requests the panel logged so far
  TestProcess pad_;
  TestProcess host_;
  HWND pad_window_ = nullptr;
  HWND icon_ = nullptr;
  HWND panel_ = nullptr;
};

TEST_F(PanelGui, At96DpiOpensDocksTakesKeysAndClosesFromItsCloseBox) {
  ASSERT_NO_FATAL_FAILURE(start(96));
  ASSERT_NO_FATAL_FAILURE(open_and_look("panel-96dpi.png"));

  // Keys typed into the question box stay there: Notepad's text and its
  // accelerators (F5 inserts the time) see none of them.
  HWND edit = FindWindowExW(pad_window_, nullptr, L"Edit", nullptr);
  ASSERT_TRUE(edit);
  const std::wstring pad_text = window_text(edit);
  const RECT box = window_rect(panel_);
  HWND input = FindWindowExW(panel_, nullptr, L"Edit", nullptr);
  ASSERT_TRUE(input);
  bool in_panel = false;
  for (int attempt = 0; attempt < 3 && !in_panel; ++attempt) {  // see click_until_logged
    click_panel(S(40), (box.bottom - box.top) - S(50));
    in_panel = wait_for([&] { return GetForegroundWindow() == panel_; }, 6000);
  }
  ASSERT_TRUE(in_panel);
  // The user is in the panel, yet Notepad's caption still looks active
  // (Wine's active caption is blue, its inactive one grey).
  const RECT frame = window_rect(pad_window_);
  const int caption_x = frame.left + (frame.right - frame.left) / 2, caption_y = frame.top + S(6);
  const auto active_caption = [&] {
    const COLORREF c = pixel(caption_x, caption_y);
    return GetBValue(c) > GetRValue(c) + 40;
  };
  EXPECT_TRUE(wait_for(active_caption)) << rgb_text(pixel(caption_x, caption_y));
  type_text(L"ab");
  key(VK_F5);
  key(VK_RETURN, true);  // Shift+Enter: a line break
  type_text(L"c");
  EXPECT_TRUE(wait_for([&] { return window_text(input) == L"ab\r\nc"; })) << to_utf8(window_text(input));
  EXPECT_EQ(window_text(edit), pad_text);
  // Enter sends the question, which empties the box.
  key(VK_RETURN);
  EXPECT_TRUE(wait_for([&] { return window_text(input).empty(); })) << to_utf8(window_text(input));
  EXPECT_EQ(window_text(edit), pad_text);

  // One pixel left of the close box does nothing; inside it closes.
  const render::ChromeGeometry g = render::chrome_geometry(full_width(), 600, dpi_);
  const int y = (g.close_box.top + g.close_box.bottom) / 2;
  click_panel(g.close_box.left - 1, y);
  Sleep(300);
  EXPECT_EQ(count(pad_log(), "열림=false"), 0u);
  ASSERT_TRUE(click_until_logged([&] { click_panel(g.close_box.left, y); }, "열림=false"));
  ASSERT_TRUE(wait_for_animations(2)) << pad_log();
  EXPECT_EQ(count(pad_log(), "열림=false"), 1u);
  EXPECT_FALSE(IsWindowVisible(panel_));
  EXPECT_EQ(client_width(pad_window_), closed_width_);

  // "--toggle" opens and closes every panel.
  for (int round = 0; round < 2; ++round) {
    TestProcess toggle = start_process(env(L"LUMARO_TEST_HOST"), L"--toggle");
    ASSERT_TRUE(toggle.wait(kWaitMs));
    ASSERT_TRUE(wait_for_animations(3 + round)) << pad_log();
  }
  EXPECT_EQ(count(pad_log(), "열림=true"), 2u);
  EXPECT_FALSE(IsWindowVisible(panel_));

  // A move to a 144 DPI monitor: the icon is drawn again at 36 pixels and
  // the panel opens 480 pixels wide.
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(pad_window_, WM_DPICHANGED, MAKEWPARAM(144, 144), 0, SMTO_ABORTIFHUNG, 2000, &answer);
  EXPECT_NE(pad_log().find("DPI 변경 hwnd=" + hex_window(pad_window_) + " dpi=144"), std::string::npos) << pad_log();
  EXPECT_TRUE(wait_for([&] { return window_rect(icon_).right - window_rect(icon_).left == 36; }));
  dpi_ = 144;
  TestProcess toggle = start_process(env(L"LUMARO_TEST_HOST"), L"--toggle");
  ASSERT_TRUE(toggle.wait(kWaitMs));
  ASSERT_TRUE(wait_for_animations(5)) << pad_log();
  EXPECT_TRUE(docked());
  EXPECT_EQ(client_width(pad_window_), closed_width_ - 480);
}

TEST_F(PanelGui, At144DpiSlidesOpenAndStaysDockedThroughMaximiseMinimiseAndRestore) {
  ASSERT_NO_FATAL_FAILURE(start(144, "anim = Slide\n"));
  EXPECT_NE(pad_log().find("anim=Slide"), std::string::npos) << pad_log();
  EXPECT_EQ(window_rect(icon_).right - window_rect(icon_).left, 36);
  ASSERT_NO_FATAL_FAILURE(open_and_look("panel-144dpi.png"));

  ShowWindow(pad_window_, SW_MAXIMIZE);
  EXPECT_TRUE(wait_for([&] { return IsZoomed(pad_window_) && docked(); })) << docked();
  ShowWindow(pad_window_, SW_MINIMIZE);
  EXPECT_TRUE(wait_for([&] { return !IsWindowVisible(panel_) && !IsWindowVisible(icon_); }));
  ShowWindow(pad_window_, SW_RESTORE);
  EXPECT_TRUE(wait_for([&] { return docked() && IsWindowVisible(icon_); })) << docked();
  ShowWindow(pad_window_, SW_RESTORE);
  EXPECT_TRUE(wait_for([&] { return !IsZoomed(pad_window_) && docked(); })) << docked();
}

class PanelConversation : public PanelGui {
 protected:
  void focus_input() {
    const RECT box = window_rect(panel_);
    bool in_panel = false;
    for (int attempt = 0; attempt < 3 && !in_panel; ++attempt) {  // see click_until_logged
      click_panel(S(40), (box.bottom - box.top) - S(50));
      in_panel = wait_for([&] { return focused_window_of(panel_) == input(); }, 6000);
    }
    ASSERT_TRUE(in_panel);
  }

  void open_panel() {
    ASSERT_NO_FATAL_FAILURE(click_icon());
    ASSERT_TRUE(wait_for_animations(1)) << pad_log();
    ASSERT_TRUE(transcript());
    // The pointer leaves the icon. Now and then Wine gives a click a second
    // time a little later; on the icon that closes the panel again: then it
    // is opened once more.
    const RECT t = window_rect(transcript());
    const POINT middle{(t.left + t.right) / 2, (t.top + t.bottom) / 2};
    SetCursorPos(middle.x, middle.y);
    EXPECT_TRUE(wait_for([&] {
      POINT at = {};
      return GetCursorPos(&at) && at.x == middle.x && at.y == middle.y;
    }, 3000));
    if (wait_for([&] { return count(pad_log(), "열림=false") > 0; }, 300)) {
      std::printf("the panel closed again as the pointer moved off the icon; opened once more\n");
      ASSERT_TRUE(wait_for_animations(2)) << pad_log();
      ASSERT_NO_FATAL_FAILURE(click_icon());
      ASSERT_TRUE(wait_for_animations(3)) << pad_log();
    }
  }

  HWND input() const { return FindWindowExW(panel_, nullptr, L"Edit", nullptr); }
  HWND transcript() const { return FindWindowExW(panel_, nullptr, L"RICHEDIT50W", nullptr); }

  // Asks with real keys and waits for the answer's apply link.
  void ask(const wchar_t* question) {
    const size_t links = count(pad_log(), "apply_link=");
    ASSERT_NO_FATAL_FAILURE(focus_input());
    type_text(question);
    key(VK_RETURN);
    ASSERT_TRUE(wait_for([&] { return count(pad_log(), "apply_link=") > links; })) << pad_log() << host_log();
  }

  void click_newest_link() {
    const std::optional<POINT> at = last_link_position(pad_log());
    ASSERT_TRUE(at) << pad_log();
    ASSERT_TRUE(click_until_logged([&] { click(at->x + 4, at->y + S(8)); }, "문서에 적용 "));
  }
};

// --- a host that goes away, a long session, a retried answer -------------

int64_t stamp_ms(const std::string& line);  // below

// The log line holding the n-th (from 0) occurrence of `text`, if any.
std::optional<std::string> log_line_with(const std::string& log, const std::string& text, size_t nth) {
  size_t at = std::string::npos;
  for (size_t i = 0, from = 0; i <= nth; ++i, from = at + 1) {
    at = log.find(text, from);
    if (at == std::string::npos) return std::nullopt;
  }
  const size_t start = log.rfind('\n', at);
  const size_t begin = start == std::string::npos ? 0 : start + 1;
  return log.substr(begin, log.find('\n', at) - begin);
}

DWORD_PTR send_to(HWND w, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(w, message, wparam, lparam, SMTO_ABORTIFHUNG, 10000, &result);
  return result;
}

// A window's whole text, however long (WM_GETTEXT is carried between
// processes); a rich edit gives its paragraph breaks as CR LF.
std::wstring whole_text(HWND w) {
  std::wstring text(send_to(w, WM_GETTEXTLENGTH) + 1, L'\0');
  text.resize(send_to(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  return text;
}

void set_text(HWND w, const std::wstring& text) { send_to(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())); }

// Two clicks in a row at one place: a double click.
void double_click(int x, int y) {
  const int w = GetSystemMetrics(SM_CXSCREEN) - 1;
  const int h = GetSystemMetrics(SM_CYSCREEN) - 1;
  INPUT in[5] = {};
  for (INPUT& i : in) i.type = INPUT_MOUSE;
  in[0].mi.dx = static_cast<LONG>((x * 65535LL + w / 2) / w);
  in[0].mi.dy = static_cast<LONG>((y * 65535LL + h / 2) / h);
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = in[3].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = in[4].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(5, in, sizeof(INPUT));
}

bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

class PanelSession : public PanelConversation {
 protected:
  HWND notepad_edit() const { return FindWindowExW(pad_window_, nullptr, L"Edit", nullptr); }

  // Pixels of the status line under the header drawn in `rgb`: its text,
  // "●" first, has the colour of the connection's state.
  int status_pixels(uint32_t rgb) const {
    const RECT p = window_rect(panel_);
    const int top = p.top + S(44);
    int n = 0;
    HDC dc = GetDC(nullptr);
    for (int y = top; y < top + S(26); ++y) {
      for (int x = p.left + S(14); x < p.right - S(10); ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        n += std::abs(GetRValue(c) - static_cast<int>((rgb >> 16) & 0xFF)) <= 8 &&
             std::abs(GetGValue(c) - static_cast<int>((rgb >> 8) & 0xFF)) <= 8 &&
             std::abs(GetBValue(c) - static_cast<int>(rgb & 0xFF)) <= 8;
      }
    }
    ReleaseDC(nullptr, dc);
    return n;
  }
  bool status_shows(uint32_t rgb) const { return status_pixels(rgb) >= 4; }

  // A long question pasted into the box and sent with a real Enter.
  void ask_pasted(const std::wstring& question) {
    const size_t links = count(pad_log(), "apply_link=");
    set_text(input(), question);
    ASSERT_NO_FATAL_FAILURE(focus_input());
    key(VK_RETURN);
    ASSERT_TRUE(wait_for([&] { return count(pad_log(), "apply_link=") > links; })) << pad_log() << host_log();
  }

  // The send button's disc, beside its glyph: red with "■" while a question
  // runs, else blue with "↑".
  COLORREF send_disc() const {
    const RECT p = window_rect(panel_);
    return pixel(p.left + full_width() - S(36) - S(10), p.bottom - S(36) + S(10));
  }
  bool send_button_busy() const { return GetRValue(send_disc()) > 150 && GetBValue(send_disc()) < 100; }
  bool send_button_idle() const { return GetBValue(send_disc()) > 150 && GetRValue(send_disc()) < 100; }
};

// What the mock provider answers about a document: each line trimmed, after "○ ".
std::wstring mock_answer_of(const std::vector<std::wstring>& lines, const wchar_t* line_break) {
  std::wstring answer;
  for (const std::wstring& line : lines) answer += (answer.empty() ? L"" : line_break) + (L"○ " + line);
  return answer;
}

std::wstring joined(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\r\n";
  return text;
}

TEST_F(PanelSession, AHostKilledMidAnswerTurnsThePanelOffAndItsRestartServesItAgain) {
  // The first host answers with the stand-in tool, which streams the first
  // line of its answer and never finishes it: the host is always killed
  // mid-answer. (The mock's answers always end 1.6 s after they start, so a
  // slow moment of this program could let the whole answer in first.)
  ToolFolder tools;
  const std::wstring claude = tools.install(
      L"claude.exe",
      "only -p\n"
      "out {\"type\":\"system\",\"subtype\":\"init\",\"session_id\":\"s-cut\",\"model\":\"claude-sonnet\","
      "\"mcp_servers\":[]}\n"
      "out {\"type\":\"stream_event\",\"event\":{\"type\":\"message_start\",\"message\":{\"id\":\"m1\"}}}\n"
      "out {\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":"
      "\"text_delta\",\"text\":\"○ 줄 1\\n\"}}}\n"
      "wait\n");
  host_env_ = tools.host_environment();
  host_env_.push_back({L"LUMARO_CLAUDE", claude});
  ASSERT_NO_FATAL_FAILURE(start(96));
  HWND edit = notepad_edit();
  ASSERT_TRUE(edit);
  std::vector<std::wstring> lines;
  for (int i = 1; i <= 16; ++i) lines.push_back(L"줄 " + std::to_wstring(i));
  set_text(edit, joined(lines));
  ASSERT_NO_FATAL_FAILURE(open_panel());
  EXPECT_TRUE(wait_for([&] { return status_shows(hook::kStatusOkColour); }))
      << status_pixels(hook::kStatusOkColour);

  const size_t links = count(pad_log(), "apply_link=");
  const size_t breaks = count(pad_log(), "host 파이프 끊김");
  ASSERT_NO_FATAL_FAILURE(focus_input());
  type_text(L"q");
  key(VK_RETURN);
  ASSERT_TRUE(wait_for([&] { return transcript_text(transcript()).find(L"○ 줄 1") != std::wstring::npos; }))
      << to_utf8(transcript_text(transcript())) << host_log();
  EXPECT_TRUE(send_button_busy());
  ASSERT_TRUE(TerminateProcess(host_.process.get(), 9));
  ASSERT_TRUE(host_.wait(5000));

  // The panel says the host is not running and takes a new question again.
  EXPECT_TRUE(wait_for([&] { return count(pad_log(), "host 파이프 끊김") > breaks; })) << pad_log();
  EXPECT_TRUE(wait_for([&] { return status_shows(hook::kStatusErrorColour); }))
      << status_pixels(hook::kStatusErrorColour);
  EXPECT_TRUE(wait_for([&] { return send_button_idle(); }));
  EXPECT_EQ(count(pad_log(), "apply_link="), links) << "a cut answer offers nothing to apply";

  // The panel finds the restarted host by itself; this one answers with the
  // mock provider.
  const size_t connects = count(pad_log(), "host 파이프 접속");
  host_env_.clear();
  start_host();
  ASSERT_TRUE(host_.process);
  ASSERT_TRUE(wait_for([&] { return host_log().find("파이프 서버 ") != std::string::npos; })) << host_log();
  ASSERT_TRUE(wait_for([&] { return count(pad_log(), "host 파이프 접속") > connects; })) << pad_log();
  const int64_t up = stamp_ms(log_line_with(host_log(), "파이프 서버 ", 0).value_or(""));
  const int64_t connected = stamp_ms(log_line_with(pad_log(), "host 파이프 접속", connects).value_or(""));
  std::printf("reconnected %lld ms after the restarted host's pipe server was up\n",
              static_cast<long long>(connected - up));
  EXPECT_TRUE(wait_for([&] { return status_shows(hook::kStatusOkColour); }))
      << status_pixels(hook::kStatusOkColour);
  EXPECT_TRUE(send_button_idle());

  ASSERT_NO_FATAL_FAILURE(ask(L"again"));
  const std::wstring shown = transcript_text(transcript());
  EXPECT_NE(shown.find(L" again \n문서 전체 "), std::wstring::npos) << to_utf8(shown);
  EXPECT_NE(shown.find(mock_answer_of(lines, L"\n") + L"\n문서에 적용"), std::wstring::npos) << to_utf8(shown);
  ASSERT_NO_FATAL_FAILURE(click_newest_link());
  EXPECT_EQ(whole_text(edit), mock_answer_of(lines, L"\r\n"));
}

TEST_F(PanelSession, ATranscriptPastItsBoundDropsItsOlderHalfAndKeepsAnsweringAndScrolling) {
  ASSERT_NO_FATAL_FAILURE(start(96));
  HWND edit = notepad_edit();
  ASSERT_TRUE(edit);
  ASSERT_NO_FATAL_FAILURE(open_panel());
  // The control itself takes more than the transcript's bound.
  EXPECT_GE(send_to(transcript(), EM_GETLIMITTEXT), hook::kTranscriptLimit);

  // Text in lines as people write them (one huge paragraph would be slow to
  // lay out in Wine): a document of 400 lines, just under the 32768 bytes a
  // question takes along, so each answer is about 31000 characters, and a
  // pasted question of 190 lines, just under what the box holds.
  auto lines_of = [](const std::wstring& what, int round, int n) {
    std::vector<std::wstring> lines;
    for (int i = 0; i < n; ++i) {
      std::wstring line = what + L" " + std::to_wstring(round) + L" line " + std::to_wstring(i) + L":";
      while (line.size() < 75) line += L" lorem ipsum";
      lines.push_back(line.substr(0, 75) + L".");
    }
    return lines;
  };
  auto document = [&](int round) { return lines_of(L"document", round, 400); };
  DWORD_PTR previous = send_to(transcript(), WM_GETTEXTLENGTH);
  DWORD_PTR after_halving = 0;
  int round = 0;
  while (after_halving == 0 && round < 20) {
    set_text(edit, joined(document(++round)));
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_NO_FATAL_FAILURE(ask_pasted(joined(lines_of(L"question", round, 190))));
    const DWORD_PTR now = send_to(transcript(), WM_GETTEXTLENGTH);
    if (now < previous) {
      after_halving = now;
    } else {
      previous = now;
    }
  }
  std::printf("the transcript dropped its older half in round %d: %zu then %zu characters with CR LF breaks\n", round,
              static_cast<size_t>(previous), static_cast<size_t>(after_halving));
  ASSERT_GT(after_halving, 0u) << "never halved";
  EXPECT_GT(previous - after_halving, hook::kTranscriptLimit / 4);
  std::wstring head(200, L'\0');
  head.resize(send_to(transcript(), WM_GETTEXT, head.size(), reinterpret_cast<LPARAM>(head.data())));
  EXPECT_EQ(head.find(L"Lumaro 패널입니다."), std::wstring::npos) << to_utf8(head);

  // A new question still streams in at the end, in view, and its link
  // applies its own answer.
  const std::vector<std::wstring> last = document(++round);
  set_text(edit, joined(last));
  ASSERT_NO_FATAL_FAILURE(ask(L"last"));
  std::wstring shown = whole_text(transcript());
  std::erase(shown, L'\r');
  const std::wstring tail = mock_answer_of(last, L"\n") + L"\n문서에 적용";
  ASSERT_GE(shown.size(), tail.size());
  EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail);
  const std::optional<POINT> link = last_link_position(pad_log());
  ASSERT_TRUE(link);
  EXPECT_TRUE(contains(window_rect(transcript()), *link)) << link->x << "," << link->y;
  const DWORD_PTR lines = send_to(transcript(), EM_GETLINECOUNT);
  const DWORD_PTR first = send_to(transcript(), EM_GETFIRSTVISIBLELINE);
  RECT client = {};
  GetClientRect(transcript(), &client);
  // No line of the transcript is less than 12 pixels high at 96 DPI.
  EXPECT_GE(first + static_cast<DWORD_PTR>(client.bottom / 12) + 1, lines) << first << " of " << lines;
  ASSERT_NO_FATAL_FAILURE(click_newest_link());
  EXPECT_EQ(whole_text(edit), mock_answer_of(last, L"\r\n"));

  // The oldest link that survived the halving, moved with the text, applies
  // its own answer too. Its round is named by the answer's last line.
  shown = whole_text(transcript());
  const size_t found = shown.find(L"\r\n문서에 적용\r\n");
  ASSERT_NE(found, std::wstring::npos);
  const size_t line_start = shown.rfind(L"\r\n", found - 1);
  ASSERT_NE(line_start, std::wstring::npos);
  int older = 0;
  ASSERT_EQ(std::swscanf(shown.c_str() + line_start + 2, L"○ document %d line 399:", &older), 1)
      << to_utf8(shown.substr(line_start + 2, found - line_start - 2));
  ASSERT_LT(older, round - 1) << "not a link from before the halving";
  // An answer is applied only over the text it was made from: the document
  // holds that round's text again.
  set_text(edit, joined(document(older)));
  // The control counts one position for each paragraph break it gives as CR LF.
  size_t position = found + 2;
  for (size_t at = shown.find(L"\r\n"); at < found + 2; at = shown.find(L"\r\n", at + 2)) --position;
  ASSERT_LT(position, 0x40000u);  // EM_POSFROMCHAR's form with the position in wParam
  // Scrolled into view as the user would, by putting the caret there.
  send_to(transcript(), EM_SETSEL, position, static_cast<LPARAM>(position));
  send_to(transcript(), EM_SCROLLCARET);
  const DWORD_PTR packed = send_to(transcript(), EM_POSFROMCHAR, position + 2, 0);
  POINT older_link{static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))};
  ClientToScreen(transcript(), &older_link);
  ASSERT_TRUE(contains(window_rect(transcript()), older_link)) << older_link.x << "," << older_link.y;
  ASSERT_TRUE(click_until_logged([&] { click(older_link.x + 4, older_link.y + S(8)); }, "문서에 적용 "));
  EXPECT_EQ(whole_text(edit), mock_answer_of(document(older), L"\r\n"));
}

TEST_F(PanelSession, ARetriedClaudeAnswerShowsTheRetryAndAppliesOnlyTheFinalAnswer) {
  // Claude Code's own output when its stream broke twice and the third try
  // answered, played back by the stand-in tool that the real host starts.
  ToolFolder tools;
  const std::wstring claude =
      tools.install(L"claude.exe", "only -p\nreplay " + to_utf8(env(L"LUMARO_CLAUDE_RETRY_CAPTURE")) + "\n");
  host_env_ = tools.host_environment();
  host_env_.push_back({L"LUMARO_CLAUDE", claude});
  ASSERT_NO_FATAL_FAILURE(start(96));
  HWND edit = notepad_edit();
  ASSERT_TRUE(edit);
  set_text(edit, L"고칠 글");
  ASSERT_NO_FATAL_FAILURE(open_panel());

  ASSERT_NO_FATAL_FAILURE(ask(L"hi"));
  EXPECT_FALSE(tools.last_record_with(L"claude", "-p").is_null());
  const std::wstring shown = transcript_text(transcript());
  const std::wstring notice = to_wide(kRetractedNotice);
  const std::wstring answer = L"Hello from the fake model.";
  // Each abandoned try is followed by the notice; the answer is the last block.
  EXPECT_EQ(count(to_utf8(shown), to_utf8(L"Partial answer\n" + notice)), 2u) << to_utf8(shown);
  const size_t last_notice = shown.rfind(notice);
  ASSERT_NE(last_notice, std::wstring::npos) << to_utf8(shown);
  EXPECT_EQ(shown.substr(last_notice + notice.size()), L"\n" + answer + L"\n문서에 적용") << to_utf8(shown);
  EXPECT_NE(pad_log().find(" 답 26자"), std::string::npos) << pad_log();

  ASSERT_NO_FATAL_FAILURE(click_newest_link());
  EXPECT_EQ(whole_text(edit), answer);
}

TEST_F(PanelSession, PersonalDataLeavesOnlyAsPlaceholdersAndComesBackInTheAnswerAndItsApply) {
  // The stand-in answers with the placeholders it was sent, one of them cut
  // across two pieces of the stream.
  ToolFolder tools;
  const std::string sid = R"("session_id":"5b2d8a41-0c3e-4f7a-9b12-6e4d3c2b1a09")";
  auto delta = [&](const std::string& text) {
    return R"(out {"type":"stream_event","event":{"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")" +
           text + R"("}},)" + sid + "}\n";
  };
  const std::string script =
      "only -p\n"
      R"(out {"type":"stream_event","event":{"type":"message_start","message":{"id":"msg_mask","role":"assistant","content":[]}},)" +
      sid + "}\n" + delta("성명 [주민등") + delta("록번호1], 연락처 [전화번호1]") +
      R"(out {"type":"result","subtype":"success","is_error":false,"result":"",)" + sid + "}\n";
  const std::wstring claude = tools.install(L"claude.exe", script);
  host_env_ = tools.host_environment();
  host_env_.push_back({L"LUMARO_CLAUDE", claude});
  ASSERT_NO_FATAL_FAILURE(start(96));
  HWND edit = notepad_edit();
  ASSERT_TRUE(edit);
  set_text(edit, L"홍길동 900101-1234567\r\n연락처 010-1234-5678");
  ASSERT_NO_FATAL_FAILURE(open_panel());

  ASSERT_NO_FATAL_FAILURE(ask(L"fix"));
  const nlohmann::json record = tools.last_record_with(L"claude", "-p");
  ASSERT_FALSE(record.is_null());
  const std::string sent = record.dump();
  EXPECT_EQ(sent.find("900101-1234567"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("010-1234-5678"), std::string::npos) << sent;
  EXPECT_NE(sent.find("[주민등록번호1]"), std::string::npos) << sent;
  EXPECT_NE(sent.find("[전화번호1]"), std::string::npos) << sent;

  const std::wstring shown = transcript_text(transcript());
  const std::wstring answer = L"성명 900101-1234567, 연락처 010-1234-5678";
  const size_t note = shown.find(L"개인정보 2건 가리고 보냄 (주민등록번호 1, 전화번호 1)");
  const size_t restored = shown.find(answer);
  EXPECT_TRUE(note != std::wstring::npos && restored != std::wstring::npos && note < restored) << to_utf8(shown);
  EXPECT_EQ(shown.find(L"[주민등록번호1]"), std::wstring::npos) << to_utf8(shown);

  ASSERT_NO_FATAL_FAILURE(click_newest_link());
  EXPECT_EQ(whole_text(edit), answer);

  // The panel's menu turns it off for every panel, remembered by the host,
  // and the next question goes as it is; the menu then shows it off.
  const std::string off_note = "개인정보 가리기 끔 · 문서의 글이 그대로 AI 도구로 갑니다";
  ASSERT_NO_FATAL_FAILURE(choose_mask_switch("켬"));
  EXPECT_TRUE(wait_for([&] { return to_utf8(transcript_text(transcript())).find(off_note) != std::string::npos; }))
      << to_utf8(transcript_text(transcript()));
  EXPECT_TRUE(wait_for([&] {
    return read_small_file(data_ + L"\\Lumaro\\settings.json", 4096).value_or("").find("\"mask_personal\": false") !=
           std::string::npos;
  })) << host_log();
  ASSERT_NO_FATAL_FAILURE(ask(L"fix"));
  const std::string unmasked = tools.last_record_with(L"claude", "-p").dump();
  EXPECT_NE(unmasked.find("900101-1234567"), std::string::npos) << unmasked;
  ASSERT_NO_FATAL_FAILURE(choose_mask_switch("끔"));
  EXPECT_TRUE(wait_for([&] { return count(host_log(), "개인정보 가리기 켬") == 1; })) << host_log();
}

TEST_F(PanelConversation, AnswersAboutNotepadsTextAndAppliesTheAnswerAsOneUndoableEdit) {
  ASSERT_NO_FATAL_FAILURE(start(96));
  HWND edit = FindWindowExW(pad_window_, nullptr, L"Edit", nullptr);
  ASSERT_TRUE(edit);
  const std::wstring original = L"첫 줄\r\n  둘째 줄  ";
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(original.c_str()), SMTO_ABORTIFHUNG, 2000,
                      &ignored);
  ASSERT_EQ(window_text(edit), original);
  ASSERT_NO_FATAL_FAILURE(open_panel());
  EXPECT_NE(transcript_text(transcript()).find(L"Lumaro 패널입니다."), std::wstring::npos);

  // Nothing selected: the whole text goes with the question and the answer
  // replaces all of it.
  ASSERT_NO_FATAL_FAILURE(ask(L"fix"));
  std::wstring shown = transcript_text(transcript());
  const size_t echo = shown.find(L" fix ");
  const size_t context = shown.find(L"문서 전체 13자 함께 보냄");
  const size_t answer = shown.find(L"○ 첫 줄\n○ 둘째 줄");
  const size_t link = shown.rfind(L"문서에 적용");
  EXPECT_TRUE(echo < context && context < answer && answer < link && link != std::wstring::npos) << to_utf8(shown);
  EXPECT_TRUE(window_text(input()).empty());
  ASSERT_NO_FATAL_FAILURE(click_newest_link());
  EXPECT_EQ(window_text(edit), L"○ 첫 줄\r\n○ 둘째 줄");
  EXPECT_TRUE(wait_for([&] { return transcript_text(transcript()).find(L"문서에 적용했습니다.") != std::wstring::npos; },
                       5000));

  // The application's own undo takes the whole edit back.
  bool in_pad = false;
  for (int attempt = 0; attempt < 3 && !in_pad; ++attempt) {
    const RECT r = window_rect(edit);
    click((r.left + r.right) / 2, r.bottom - 20);
    in_pad = wait_for([&] { return focused_window_of(pad_window_) == edit; }, 6000);
  }
  ASSERT_TRUE(in_pad);
  ctrl_key('Z');
  EXPECT_TRUE(wait_for([&] { return window_text(edit) == original; })) << to_utf8(window_text(edit));

  // A selection: only it goes with the question, and only it is replaced,
  // once even when the link is double-clicked (applied twice, the second
  // pass would write over part of the first: "○ 둘째 줄 줄").
  // It is made once the panel has the focus again: now and then Wine gives
  // the click that focused Notepad a second time a little later, which
  // Notepad takes for a double click, selecting the word under it.
  ASSERT_NO_FATAL_FAILURE(focus_input());
  SendMessageTimeoutW(edit, EM_SETSEL, 7, 11, SMTO_ABORTIFHUNG, 2000, &ignored);
  ASSERT_NO_FATAL_FAILURE(ask(L"x"));
  shown = transcript_text(transcript());
  EXPECT_NE(shown.find(L"선택 영역 4자 함께 보냄"), std::wstring::npos) << to_utf8(shown);
  const size_t applied = count(pad_log(), "문서에 적용 ");
  const std::optional<POINT> newest = last_link_position(pad_log());
  ASSERT_TRUE(newest) << pad_log();
  ASSERT_TRUE(click_until_logged([&] { double_click(newest->x + 4, newest->y + S(8)); }, "문서에 적용 "));
  const std::wstring applied_once = L"첫 줄\r\n  ○ 둘째 줄  ";
  EXPECT_EQ(window_text(edit), applied_once);
  screenshot("panel-conversation.png");

  // While the answer runs the send button is a red stop button; clicking it
  // stops the answer, which then offers nothing to apply.
  const size_t links = count(pad_log(), "apply_link=");
  ASSERT_NO_FATAL_FAILURE(focus_input());
  type_text(L"y");
  key(VK_RETURN);
  const RECT p = window_rect(panel_);
  const int disc_x = p.left + full_width() - S(36) - S(10);
  const int disc_y = p.bottom - S(36) + S(10);
  EXPECT_TRUE(wait_for([&] {
    const COLORREF c = pixel(disc_x, disc_y);
    return GetRValue(c) > 150 && GetBValue(c) < 100;
  })) << rgb_text(pixel(disc_x, disc_y));
  EXPECT_TRUE(click_stop(panel_, [&] { return to_utf8(transcript_text(transcript())); }, 700));
  EXPECT_TRUE(wait_for([&] {
    const COLORREF c = pixel(disc_x, disc_y);
    return GetBValue(c) > 150 && GetRValue(c) < 100;
  }));
  EXPECT_EQ(count(pad_log(), "apply_link="), links);
  // The clicks and keys since came after the double click's second release,
  // so it has been handled by now: it applied nothing more.
  EXPECT_EQ(count(pad_log(), "문서에 적용 "), applied + 1) << pad_log();
  EXPECT_EQ(window_text(edit), applied_once);
}

// Milliseconds since midnight UTC of a log line's time stamp
// ("2026-12-12 19:10:55.745 ..."), or of now.
int64_t stamp_ms(const std::string& line) {
  int h = 0, m = 0, sec = 0, ms = 0;
  if (std::sscanf(line.c_str() + 11, "%d:%d:%d.%d", &h, &m, &sec, &ms) != 4) return -1;
  return ((h * 60 + m) * 60 + sec) * 1000LL + ms;
}
int64_t now_ms() {
  SYSTEMTIME t;
  GetSystemTime(&t);
  return ((t.wHour * 60 + t.wMinute) * 60 + t.wSecond) * 1000LL + t.wMilliseconds;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// By hand: LUMARO_GUI_BENCH_ROUNDS=10 opens and closes with the icon and
// prints what each animation logged, the click-to-end time of each opening
// and the medians.
TEST_F(PanelGui, OpenCloseFiguresWhenAsked) {
  const int rounds = _wtoi(env(L"LUMARO_GUI_BENCH_ROUNDS").c_str());
  if (rounds <= 0) GTEST_SKIP() << "LUMARO_GUI_BENCH_ROUNDS not set";
  ASSERT_NO_FATAL_FAILURE(start(96));
  std::vector<double> opening_ms, average_us, longest_us;
  for (int i = 0; i < rounds * 2; ++i) {
    const int64_t clicked = now_ms();
    ASSERT_NO_FATAL_FAILURE(click_icon());
    ASSERT_TRUE(wait_for_animations(static_cast<size_t>(i + 1))) << pad_log();
    const std::string log = pad_log();
    size_t at = log.rfind("애니메이션 완료");
    const size_t line = log.rfind('\n', at) + 1;
    const std::string text = log.substr(line, log.find('\r', at) - line);
    std::printf("%s\n", text.c_str());
    if (i % 2 == 0) opening_ms.push_back(static_cast<double>(stamp_ms(text) - clicked));
    const size_t most = text.find("최대 ");
    const size_t mean = text.find("평균 ");
    if (most != std::string::npos && mean != std::string::npos) {
      longest_us.push_back(std::strtod(text.c_str() + most + std::strlen("최대 "), nullptr));
      average_us.push_back(std::strtod(text.c_str() + mean + std::strlen("평균 "), nullptr));
    }
  }
  std::printf("opening, click to animation end: median %.0f ms of %zu\n", median(opening_ms), opening_ms.size());
  std::printf("frame recalculation per step: median of the animations' averages %.0f us, worst %.0f us\n",
              median(average_us), longest_us.empty() ? 0.0 : *std::max_element(longest_us.begin(), longest_us.end()));
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) { return lumaro::gui::gui_test_main(argc, argv); }
