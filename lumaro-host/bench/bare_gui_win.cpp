// The bare baseline of the host's start-up and idle figures: a GUI program
// that does nothing but what every windowed program must, built with the
// same toolchain and runtime as the host. It creates one hidden window (a
// message-only window, as the host's) and runs a message loop until the
// window is closed. The pipe bench starts it and measures it exactly as it
// measures the host, so what remains of the difference is ours.
//
// With --threads it also starts the two threads an idle host has had: one
// that waits for ever (the host's pipe server) and one that runs and ends
// (its start-up account check). What those cost is the runtime's, not ours.
//
//   lumaro_bare_gui.exe <window class> [--threads]
#include <windows.h>

#include <string>
#include <string_view>

namespace {

LRESULT CALLBACK bare_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  if (msg == WM_CLOSE) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

DWORD WINAPI wait_for_ever(void* event) {
  WaitForSingleObject(event, INFINITE);
  return 0;
}

DWORD WINAPI end_at_once(void*) { return 0; }

void start_threads() {
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (HANDLE waiting = CreateThread(nullptr, 0, wait_for_ever, never, 0, nullptr)) CloseHandle(waiting);
  if (HANDLE ended = CreateThread(nullptr, 0, end_at_once, nullptr, 0, nullptr)) {
    WaitForSingleObject(ended, INFINITE);
    CloseHandle(ended);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
  // The class name comes first, so that the bench can find this instance's
  // window among others.
  const std::wstring_view line = command_line ? command_line : L"";
  const size_t space = line.find(L' ');
  const std::wstring name(line.substr(0, space));
  if (name.empty()) return 2;
  if (space != std::wstring_view::npos && line.substr(space + 1) == L"--threads") start_threads();
  WNDCLASSW wc{};
  wc.lpfnWndProc = bare_window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = name.c_str();
  if (!RegisterClassW(&wc)) return 2;
  if (!CreateWindowExW(0, name.c_str(), name.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr)) {
    return 2;
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
