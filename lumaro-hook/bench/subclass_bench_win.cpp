// What an attached panel costs every message of its target window: a million
// SendMessage(WM_NULL) calls to a window subclassed by the panel DLL, against
// the same number to a window of the same class whose subclass only passes
// each message on. Both windows live on this thread, as a target's windows
// live on its GUI thread, so each call runs the window procedures directly.
//
//   lumaro_hook_subclass_bench PATH-TO-lumaro-hook.dll
//
// Under Wine a SendMessage costs tens of microseconds of its own, which hides
// what the subclass procedures add; so the same million messages also go
// straight to each window's procedure (CallWindowProcW on GWLP_WNDPROC, which
// runs the same subclass chain without the system's send path).
//
// Prints the best of the rounds per window, in nanoseconds per message, and
// the ratios; exits 0 when the SendMessage ratio is within kGoal, 2 when not,
// 1 when the panel could not be attached.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "ipc/window_protocol.h"

namespace {

constexpr int kMessages = 1000000;
constexpr int kRounds = 2;
constexpr double kGoal = 1.3;

LRESULT CALLBACK pass_through(HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  return DefSubclassProc(w, m, wp, lp);
}

HWND make_window() {
  return CreateWindowExW(0, L"LumaroBenchWindow", L"bench", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

bool attached(HWND w) {
  return static_cast<DWORD_PTR>(SendMessageW(w, RegisterWindowMessageW(lumaro::kQueryMessageName), 0, 0)) ==
         lumaro::kAttachedAnswer;
}

// Attaches the panel the way the host does: the DLL's message hook on the
// window's thread, then the attach message through the queue.
bool attach_panel(HMODULE dll, HWND w) {
  using HookProc = LRESULT(CALLBACK*)(int, WPARAM, LPARAM);
  const auto proc = reinterpret_cast<HookProc>(reinterpret_cast<void*>(GetProcAddress(dll, lumaro::kHookExportName)));
  if (!proc) return false;
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, proc, dll, GetCurrentThreadId());
  if (!hook) return false;
  PostMessageW(w, RegisterWindowMessageW(lumaro::kAttachMessageName), 0, 0);
  for (int i = 0; i < 100 && !attached(w); ++i) {
    pump();
    Sleep(10);
  }
  UnhookWindowsHookEx(hook);
  return attached(w);
}

struct Figures {
  double sent = 1e18;    // SendMessageW
  double direct = 1e18;  // the window procedure called directly
};

double ns_per_message(HWND w, bool direct) {
  LARGE_INTEGER freq, start, end;
  QueryPerformanceFrequency(&freq);
  const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
  QueryPerformanceCounter(&start);
  if (direct) {
    for (int i = 0; i < kMessages; ++i) CallWindowProcW(proc, w, WM_NULL, 0, 0);
  } else {
    for (int i = 0; i < kMessages; ++i) SendMessageW(w, WM_NULL, 0, 0);
  }
  QueryPerformanceCounter(&end);
  return static_cast<double>(end.QuadPart - start.QuadPart) * 1e9 / freq.QuadPart / kMessages;
}

// Rounds alternate between the windows, so a busy machine slows both alike.
void measure(HWND bare, HWND panel, Figures& bare_out, Figures& panel_out) {
  for (int round = 0; round < kRounds; ++round) {
    for (bool direct : {false, true}) {
      double& b = direct ? bare_out.direct : bare_out.sent;
      double& p = direct ? panel_out.direct : panel_out.sent;
      b = std::min(b, ns_per_message(bare, direct));
      p = std::min(p, ns_per_message(panel, direct));
    }
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lumaro_hook_subclass_bench PATH-TO-lumaro-hook.dll\n");
    return 1;
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"LumaroBenchWindow";
  RegisterClassW(&wc);
  HWND bare = make_window();
  HWND panel = make_window();
  HMODULE dll = LoadLibraryW(argv[1]);
  if (!bare || !panel || !dll || !SetWindowSubclass(bare, &pass_through, 1, 0) || !attach_panel(dll, panel)) {
    std::fprintf(stderr, "could not set up the windows or attach the panel\n");
    return 1;
  }

  Figures b, p;
  measure(bare, panel, b, p);
  const double ratio = p.sent / b.sent;
  std::printf("%d x WM_NULL per run, best of %d runs, ns/message\n", kMessages, kRounds);
  std::printf("                        SendMessage   window procedure\n");
  std::printf("pass-through subclass:  %10.1f   %10.1f\n", b.sent, b.direct);
  std::printf("attached panel:         %10.1f   %10.1f\n", p.sent, p.direct);
  std::printf("ratio                   %10.2f   %10.2f   (goal <= %.2f)\n", ratio, p.direct / b.direct, kGoal);

  // Release the panel and let the DLL's unload thread finish before exit.
  SendMessageW(panel, RegisterWindowMessageW(lumaro::kDetachMessageName), 0, 0);
  FreeLibrary(dll);
  for (int i = 0; i < 100; ++i) {
    pump();
    Sleep(10);
  }
  return ratio <= kGoal ? 0 : 2;
}
