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

#include "conversation/transcript_win.h"
#include "panel/shaping_scope_win.h"

namespace lumaro::hook {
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
      HWND edit = CreateWindowExW(0, MSFTEDIT_CLASS, L"", WS_POPUP | ES_MULTILINE, 0, 0, 300, 300, nullptr, nullptr,
                                  nullptr, nullptr);
      if (!edit) return;
      {
        const ShapingScope shaping;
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

}  // namespace
}  // namespace lumaro::hook
