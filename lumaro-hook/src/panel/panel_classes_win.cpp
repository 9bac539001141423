#include "panel/panel_classes_win.h"

#include <atomic>

#include "attach/module_win.h"
#include "panel/icon_window_win.h"
#include "panel/panel_window_win.h"

namespace lumaro::hook {
namespace {

// Registration runs once per life of the classes: a second GUI thread that
// attaches meanwhile waits inside InitOnceExecuteOnce until the classes
// exist, instead of going on to create its panel before they do.
INIT_ONCE g_once = INIT_ONCE_STATIC_INIT;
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

BOOL CALLBACK register_all(PINIT_ONCE, void*, void**) noexcept {
  // The panel's transcript is a rich edit control; its class must exist
  // before the first panel builds its controls.
  g_richedit.store(LoadLibraryW(L"Msftedit.dll"));
  register_class(kPanelClass, &panel_wndproc, IDC_ARROW);
  register_class(kIconClass, &icon_wndproc, IDC_HAND);
  return TRUE;
}

}  // namespace

void ensure_panel_classes() noexcept { InitOnceExecuteOnce(&g_once, &register_all, nullptr, nullptr); }

UniqueModule unregister_panel_classes() noexcept {
  // No panel is counted, so no thread is inside ensure_panel_classes: the
  // record can be read and reset without a race.
  BOOL pending = FALSE;
  if (!InitOnceBeginInitialize(&g_once, INIT_ONCE_CHECK_ONLY, &pending, nullptr) || pending) {
    return UniqueModule();
  }
  InitOnceInitialize(&g_once);
  UnregisterClassW(kPanelClass, g_module);
  UnregisterClassW(kIconClass, g_module);
  return UniqueModule(g_richedit.exchange(nullptr));
}

}  // namespace lumaro::hook
