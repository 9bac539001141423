#include "panel/dpi_win.h"

#include "base/module_win.h"

namespace lumaro::hook {

UINT window_dpi(HWND window) noexcept {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static constinit LazyExport<GetDpiForWindowFn> get_dpi([]() noexcept {
    return optional_export<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  });
  const GetDpiForWindowFn fn = get_dpi.get();
  const UINT dpi = fn ? fn(window) : 0;
  return dpi ? dpi : 96;
}

}  // namespace lumaro::hook
