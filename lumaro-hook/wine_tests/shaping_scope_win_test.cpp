// Text layout on several GUI threads of one process: under Wine the panel's
// scopes let one thread at a time lay out text, since Wine's shaping cache is
// shared by the process and filled without a lock (the heap corruption that
// ended applications whose GUI threads got panels at the same moment).
#include <windows.h>
#include <richedit.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "attach/module_win.h"
#include "attach/subclass_api_win.h"
#include "conversation/transcript_win.h"
#include "panel/shaped_control_win.h"
#include "panel/shaping_scope_win.h"

namespace lumaro::hook {

// The DLL's entry point defines it; the controls' subclass procedure counts
// itself in it.
std::atomic<long> g_frames_in_progress{0};

namespace {

bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

template <typename Start>
DWORD WINAPI start_together(void* param) {
  auto* s = static_cast<Start*>(param);
  s->ready->fetch_add(1);
  while (s->ready->load() < s->count) YieldProcessor();
  (*s->body)(s->index);
  return 0;
}

// Starts `count` threads running `body(index)` as close together as a spin
// barrier allows, and waits for them all.
template <typename Body>
void run_together(int count, Body body) {
  struct Start {
    Body* body;
    int index;
    std::atomic<int>* ready;
    int count;
  };
  std::atomic<int> ready{0};
  std::vector<Start> starts;
  for (int i = 0; i < count; ++i) starts.push_back({&body, i, &ready, count});
  std::vector<HANDLE> threads;
  for (Start& s : starts) {
    threads.push_back(CreateThread(nullptr, 0, &start_together<Start>, &s, 0, nullptr));
  }
  for (HANDLE h : threads) {
    ASSERT_NE(h, nullptr);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
}

TEST(ShapingScope, OneThreadAtATimeAndNestedScopesOnOneThread) {
  if (!under_wine()) GTEST_SKIP() << "the scope only serialises under Wine";
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  run_together(8, [&](int) {
    for (int round = 0; round < 50; ++round) {
      const ShapingScope outer;
      const int now = inside.fetch_add(1) + 1;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      {
        const ShapingScope nested;  // the same thread again: no wait on itself
        Sleep(1);  // long enough for any other thread to come in, were it let
      }
      inside.fetch_sub(1);
    }
  });
  EXPECT_EQ(most.load(), 1);
}

// Each thread its own rich edit, all writing Korean and Latin text in a font
// no thread has used yet, round after round: the race the scopes close. The
// process survives and every control holds what its thread wrote.
TEST(ShapingScope, TranscriptsFilledOnManyThreadsAtOnceKeepTheirText) {
  LoadLibraryW(L"msftedit.dll");
  constexpr int kThreads = 8;
  constexpr int kRounds = 12;
  std::vector<std::wstring> kept(kThreads);
  run_together(kThreads, [&](int index) {
    for (int round = 0; round < kRounds; ++round) {
      HWND edit = nullptr;
      {
        // Made and set up as the panel makes its transcript; its own work
        // (the text written, read and thrown away below) is shaped inside
        // the scope by the control's subclass.
        const ShapingScope shaping;
        edit = CreateWindowExW(0, MSFTEDIT_CLASS, L"", WS_POPUP | ES_MULTILINE, 0, 0, 300, 300, nullptr, nullptr,
                               nullptr, nullptr);
        if (!edit) return;
        shape_in_scope(edit);
        CHARFORMAT2W format = {};
        format.cbSize = sizeof format;
        format.dwMask = CFM_FACE | CFM_SIZE;
        format.yHeight = 160 + 20 * round;  // a new font, so a new shared cache to fill
        wcscpy(format.szFaceName, L"Malgun Gothic");
        SendMessageW(edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
      }
      append_styled(edit, "패널 " + std::to_string(index) + " 차례 " + std::to_string(round) + " abc 123",
                    Style::answer, true);
      wchar_t text[128] = {};
      GetWindowTextW(edit, text, 128);
      if (round == kRounds - 1) kept[static_cast<size_t>(index)] = text;
      DestroyWindow(edit);
    }
  });
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_NE(kept[static_cast<size_t>(i)].find(L"패널 " + std::to_wstring(i) + L" 차례 " +
                                                 std::to_wstring(kRounds - 1)),
              std::wstring::npos)
        << i;
  }
}

// Records, for each message of interest, whether the control's own procedure
// ran it inside the scope; installed before shape_in_scope, so it runs within.
struct Seen {
  bool set_text = false;
  bool paint = false;
  bool destroy = false;
  bool outside = false;  // one of them ran outside the scope
};

LRESULT CALLBACK observe(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id, DWORD_PTR data) {
  auto* seen = reinterpret_cast<Seen*>(data);
  bool* flag = message == WM_SETTEXT ? &seen->set_text
               : message == WM_PAINT ? &seen->paint
               : message == WM_NCDESTROY ? &seen->destroy
                                          : nullptr;
  if (flag) {
    *flag = true;
    if (!ShapingScope::held_by_this_thread()) seen->outside = true;
  }
  if (message == WM_NCDESTROY) remove_subclass(window, &observe, id);
  return def_subclass_proc(window, message, wparam, lparam);
}

// Drives a control through text, painting and destruction, as the user and
// the panel do, with no scope held by the caller.
Seen drive(HWND control) {
  Seen seen;
  set_subclass(control, &observe, 1, reinterpret_cast<DWORD_PTR>(&seen));
  shape_in_scope(control);
  SetWindowTextW(control, L"글자 text");
  InvalidateRect(control, nullptr, TRUE);
  UpdateWindow(control);
  DestroyWindow(control);
  return seen;
}

TEST(ShapingScope, ControlsLayOutTheirOwnTextInsideTheScope) {
  if (!under_wine()) GTEST_SKIP() << "the scope only serialises under Wine";
  LoadLibraryW(L"msftedit.dll");
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  struct Case {
    const wchar_t* cls;
    DWORD style;
  };
  for (const Case& c : {Case{MSFTEDIT_CLASS, ES_MULTILINE}, Case{L"EDIT", ES_MULTILINE}, Case{L"BUTTON", BS_PUSHBUTTON},
                        Case{L"COMBOBOX", CBS_DROPDOWNLIST}, Case{L"COMBOBOX", CBS_DROPDOWN}}) {
    HWND control = CreateWindowExW(0, c.cls, L"", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 200, 100, parent, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(control, nullptr) << c.cls;
    COMBOBOXINFO parts = {};
    parts.cbSize = sizeof parts;
    const bool combo = GetComboBoxInfo(control, &parts);
    // A combo box's list is drawn and destroyed as a window of its own.
    Seen list;
    if (combo) {
      ASSERT_NE(parts.hwndList, nullptr);
      set_subclass(parts.hwndList, &observe, 1, reinterpret_cast<DWORD_PTR>(&list));
    }
    const Seen seen = drive(control);
    EXPECT_TRUE(seen.set_text && seen.paint && seen.destroy) << c.cls;
    EXPECT_FALSE(seen.outside) << c.cls;
    if (combo) {
      EXPECT_TRUE(list.destroy) << c.cls;
      EXPECT_FALSE(list.outside) << c.cls;
    }
    EXPECT_FALSE(ShapingScope::held_by_this_thread()) << c.cls;
  }
  DestroyWindow(parent);
}

// Takes a scope on a thread of its own and gives it back.
DWORD WINAPI take_scope(void*) {
  const ShapingScope shaping;
  return 0;
}

bool another_thread_takes_the_scope() {
  HANDLE thread = CreateThread(nullptr, 0, &take_scope, nullptr, 0, nullptr);
  if (!thread) return false;
  // Bounded only so that a failure is reported rather than hung on.
  const bool done = WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return done;
}

TEST(ShapingScope, APauseLetsOtherThreadsInAndTakesTheScopeBackAtItsDepth) {
  if (!under_wine()) GTEST_SKIP() << "the scope only serialises under Wine";
  {
    const ShapingScope outer;
    const ShapingScope nested;
    {
      const ShapingPause pause;
      EXPECT_FALSE(ShapingScope::held_by_this_thread());
      EXPECT_TRUE(another_thread_takes_the_scope());
      {
        const ShapingPause nothing_held;  // a pause outside any scope does nothing
        EXPECT_FALSE(ShapingScope::held_by_this_thread());
      }
    }
    EXPECT_TRUE(ShapingScope::held_by_this_thread());
  }
  EXPECT_FALSE(ShapingScope::held_by_this_thread());
  EXPECT_TRUE(another_thread_takes_the_scope());
}

}  // namespace
}  // namespace lumaro::hook
