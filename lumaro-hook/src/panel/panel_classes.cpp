#include "panel/panel_classes.h"

#include <atomic>

#include "attach/module.h"
#include "panel/icon_window.h"
#include "panel/panel_window.h"

namespace lumaro::hook {
namespace {

std::atomic<bool> g_registered{false};
std::atomic<HMODULE> g_richedit{nullptr};

void register_class(const wchar_t* name, WNDPROC proc, const wchar_t* cursor) noexcept {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = g_module;
  wc.hCursor = LoadCursorW(nullptr, cursor);
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

}  // namespace

void ensure_panel_classes() noexcept {
  if (g_registered.exchange(true)) return;
  // The panel's transcript is a rich edit control; its class must exist
  // before the first panel builds its controls.
  g_richedit.store(LoadLibraryW(L"Msftedit.dll"));
  register_class(kPanelClass, &panel_wndproc, IDC_ARROW);
  register_class(kIconClass, &icon_wndproc, IDC_HAND);
}

UniqueModule unregister_panel_classes() noexcept {
  if (!g_registered.exchange(false)) return UniqueModule();
  UnregisterClassW(kPanelClass, g_module);
  UnregisterClassW(kIconClass, g_module);
  return UniqueModule(g_richedit.exchange(nullptr));
}

}  // namespace lumaro::hook
