// What the panel's GUI tests share: real input (SendInput clicks and keys),
// the screen and the panel's windows read back from outside, screenshots with
// ImageMagick's import, and the run inside a virtual desktop. Wine draws
// captions and non-client areas only inside a virtual desktop, so a GUI test
// program's main() is gui_test_main(): it runs the program again inside
// "explorer /desktop=NAME,1280x900" and reports that run's result. Used from
// the test program's main thread only.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/deadline.h"
#include "base/file_win.h"
#include "base/text_win.h"
#include "ipc/window_protocol.h"
#include "main_window_win.h"
#include "panel/panel_controls_win.h"
#include "paths/user_paths.h"
#include "process_log_win.h"
#include "test_process_win.h"

namespace lumaro::gui {

using namespace std::chrono_literals;

constexpr DWORD kWaitMs = 20000;
constexpr wchar_t kResultVariable[] = L"LUMARO_GUI_RESULT";

inline std::wstring env(const wchar_t* name) { return read_env(name).value_or(L""); }

using test::count;
using test::owned_window;

inline bool wait_for(const std::function<bool()>& done, DWORD ms = kWaitMs) {
  return wait_until(Deadline::after(std::chrono::milliseconds(ms)), done, 20);
}

// --- the screen ---------------------------------------------------------

inline COLORREF pixel(int x, int y) {
  HDC dc = GetDC(nullptr);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(nullptr, dc);
  return c;
}

inline std::string rgb_text(COLORREF c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// 0xRRGGBB as the screen gives it back, within a little rounding.
inline ::testing::AssertionResult colour_at(int x, int y, uint32_t rgb) {
  const COLORREF c = pixel(x, y);
  const int dr = std::abs(GetRValue(c) - static_cast<int>((rgb >> 16) & 0xFF));
  const int dg = std::abs(GetGValue(c) - static_cast<int>((rgb >> 8) & 0xFF));
  const int db = std::abs(GetBValue(c) - static_cast<int>(rgb & 0xFF));
  if (dr <= 2 && dg <= 2 && db <= 2) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << x << "," << y << ") is " << rgb_text(c);
}

// The same once the screen has caught up: a window repaints after it is
// shown, moved or activated, later still on a busy machine.
inline ::testing::AssertionResult colour_soon(int x, int y, uint32_t rgb) {
  (void)wait_for([&] { return static_cast<bool>(colour_at(x, y, rgb)); });
  return colour_at(x, y, rgb);
}

inline RECT window_rect(HWND w) {
  RECT r = {};
  GetWindowRect(w, &r);
  return r;
}

inline RECT client_on_screen(HWND w) {
  RECT r = {};
  GetClientRect(w, &r);
  MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

inline int client_width(HWND w) {
  RECT r = {};
  GetClientRect(w, &r);
  return r.right;
}

// --- real input -----------------------------------------------------------

// Moves there and clicks, in one batch of input.
inline void click(int x, int y, bool right = false) {
  const int w = GetSystemMetrics(SM_CXSCREEN) - 1;
  const int h = GetSystemMetrics(SM_CYSCREEN) - 1;
  INPUT in[3] = {};
  for (INPUT& i : in) i.type = INPUT_MOUSE;
  in[0].mi.dx = static_cast<LONG>((x * 65535LL + w / 2) / w);
  in[0].mi.dy = static_cast<LONG>((y * 65535LL + h / 2) / h);
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  SendInput(3, in, sizeof(INPUT));
}

inline void key(WORD vk, bool shift = false) {
  std::vector<INPUT> in;
  auto add = [&](WORD k, DWORD flags) {
    INPUT i = {};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    i.ki.dwFlags = flags;
    in.push_back(i);
  };
  if (shift) add(VK_SHIFT, 0);
  add(vk, 0);
  add(vk, KEYEVENTF_KEYUP);
  if (shift) add(VK_SHIFT, KEYEVENTF_KEYUP);
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

// Keys of the US layout: ASCII letters, digits and punctuation.
inline void type_text(const wchar_t* text) {
  for (const wchar_t* c = text; *c; ++c) key(static_cast<WORD>(VkKeyScanW(*c) & 0xFF));
}

// Ctrl plus a key, in one batch of input.
inline void ctrl_key(WORD vk) {
  INPUT in[4] = {};
  const WORD keys[4] = {VK_CONTROL, vk, vk, VK_CONTROL};
  for (int i = 0; i < 4; ++i) {
    in[i].type = INPUT_KEYBOARD;
    in[i].ki.wVk = keys[i];
    in[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
  }
  SendInput(4, in, sizeof(INPUT));
}

// --- windows read back ----------------------------------------------------

// A rich edit's text with its paragraph breaks as LF.
inline std::wstring transcript_text(HWND w) {
  std::wstring text(32768, L'\0');
  DWORD_PTR n = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 1000, &n);
  text.resize(n);
  std::erase(text, L'\r');
  return text;
}

inline HWND focused_window_of(HWND w) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info) ? info.hwndFocus : nullptr;
}

inline std::wstring window_text(HWND w) {
  wchar_t text[1024] = {};
  DWORD_PTR n = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 1000, &n);
  return std::wstring(text, n);
}

// Whether a panel answers for the window.
inline bool attached(HWND w) {
  static const UINT query = RegisterWindowMessageW(kQueryMessageName);
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(w, query, 0, 0, SMTO_ABORTIFHUNG, 200, &answer) && answer == kAttachedAnswer;
}

// The last "apply_link=x,y" of a panel's log: where the newest link was drawn.
inline std::optional<POINT> last_link_position(const std::string& log) {
  const size_t at = log.rfind("apply_link=");
  if (at == std::string::npos) return std::nullopt;
  POINT p = {};
  if (std::sscanf(log.c_str() + at, "apply_link=%ld,%ld", &p.x, &p.y) != 2) return std::nullopt;
  return p;
}

// Wine now and then drops a synthetic click that arrives while it is busy
// (the first seconds of a virtual desktop, a repaint): a click whose effect
// has not shown after a while is given again. Every effect waited for is a
// new line in `log`, so a late first click is never taken for a lost one.
inline ::testing::AssertionResult click_until_logged(const std::function<void()>& do_click,
                                                     const std::function<std::string()>& log,
                                                     const std::string& line, DWORD per_click_ms = 6000) {
  const size_t before = count(log(), line);
  for (int attempt = 0; attempt < 3; ++attempt) {
    do_click();
    if (wait_for([&] { return count(log(), line) > before; }, per_click_ms)) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no \"" << line << "\" after three clicks\n" << log();
}

// Clicks the panel's send button, a stop button while an answer runs, until
// `transcript` shows one more "멈췄습니다". `per_click_ms` must be shorter
// than the answer still has to run, or a lost click is found out too late.
inline ::testing::AssertionResult click_stop(HWND panel, const std::function<std::string()>& transcript,
                                             DWORD per_click_ms) {
  HWND send = GetDlgItem(panel, hook::kSendButtonId);
  if (!send) return ::testing::AssertionFailure() << "the panel has no send button";
  const RECT b = window_rect(send);
  return click_until_logged([&] { click((b.left + b.right) / 2, (b.top + b.bottom) / 2); }, transcript, "멈췄습니다",
                            per_click_ms);
}

// ImageMagick's import from the Linux side; Wine starts ELF programs itself
// but cannot wait for them, so the file is watched until it stops growing.
inline void screenshot(const std::string& name) {
  wchar_t dir[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, dir);
  const std::wstring file = std::wstring(dir) + L"\\" + to_wide(name);
  DeleteFileW(file.c_str());
  std::string unix_dir = to_utf8(dir);
  if (unix_dir.size() > 2 && unix_dir[1] == ':') unix_dir.erase(0, 2);
  std::replace(unix_dir.begin(), unix_dir.end(), '\\', '/');
  TestProcess shot = start_process(L"Z:\\usr\\bin\\import", L"-window root " + to_wide(unix_dir + "/" + name));
  if (!shot.process) return;
  int64_t last = -1;
  const bool written = wait_until(Deadline::after(15s), [&] {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return false;
    const int64_t size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const bool settled = size > 0 && size == last;
    last = size;
    return settled;
  }, 300);
  std::printf("screenshot %s/%s%s\n", unix_dir.c_str(), name.c_str(), written ? "" : " (not written)");
}

// --- the run inside a virtual desktop -------------------------------------

// Runs this program again inside a virtual desktop and waits for its result.
inline int run_in_desktop(int argc, char** argv) {
  const std::wstring dir = fresh_dir(L"lumaro-gui-result-");
  const std::wstring result = dir + L"\\result.txt";
  SetEnvironmentVariableW(kResultVariable, result.c_str());
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring args = L"/desktop=lumaro-gui-" + std::to_wstring(GetCurrentProcessId()) + L",1280x900 \"" +
                      std::wstring(self) + L"\"";
  for (int i = 1; i < argc; ++i) args += L" \"" + to_wide(argv[i]) + L"\"";
  TestProcess desktop = start_process(L"explorer.exe", args);
  if (!desktop.process) {
    std::printf("cannot start explorer: %lu\n", GetLastError());
    return 1;
  }
  std::string code;
  (void)wait_until(Deadline::after(std::chrono::minutes(5)), [&] {
    code = read_small_file(result, 64).value_or("");
    return !code.empty();
  }, 100);
  desktop.wait(10000);
  std::fputs(read_small_file(dir + L"\\output.txt", 16u << 20).value_or("").c_str(), stdout);
  if (code.empty()) {
    std::printf("the tests in the virtual desktop gave no result\n");
    return 1;
  }
  return std::atoi(code.c_str());
}

// The whole main() of a GUI test program: outside the desktop it starts the
// run inside; inside it runs the tests and writes their result for the
// outer run, which prints what this one wrote.
inline int gui_test_main(int argc, char** argv) {
  const std::wstring result = env(kResultVariable);
  if (result.empty()) return run_in_desktop(argc, argv);
  const std::wstring output = result.substr(0, result.find_last_of(L'\\')) + L"\\output.txt";
  if (!_wfreopen(output.c_str(), L"w", stdout)) return 1;
  ::testing::InitGoogleTest(&argc, argv);
  const int code = RUN_ALL_TESTS();
  std::fflush(stdout);
  (void)write_whole_file(result, std::to_string(code));
  return code;
}

}  // namespace lumaro::gui
