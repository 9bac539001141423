// The bare baseline of the host's start-up and idle figures: a GUI program
// that does nothing but what every windowed program must, built with the
// same toolchain and runtime as the host. It creates one hidden window (a
// message-only window, as the host's) and runs a message loop until the
// window is closed. The pipe bench starts it and measures it exactly as it
// measures the host, so what remains of the difference is ours.
//
//   lumaro_bare_gui.exe <window class>
#include <windows.h>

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

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
  // The whole command line is the class name, so that the bench can find
  // this instance's window among others.
  const wchar_t* name = command_line && *command_line ? command_line : L"Lumaro.BareGui";
  WNDCLASSW wc{};
  wc.lpfnWndProc = bare_window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = name;
  if (!RegisterClassW(&wc)) return 2;
  if (!CreateWindowExW(0, name, name, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr)) return 2;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
