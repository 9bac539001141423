#include "attach/key_guard_win.h"

#include <string_view>

#include "attach/entry_scope.h"
#include "attach/module_win.h"
#include "attach/thread_state_win.h"
#include "log/log.h"
#include "panel/panel_classes_win.h"

namespace lumaro::hook {
namespace {

bool is_panel_key(const MSG& msg) noexcept {
  const UINT m = msg.message;
  if ((m != WM_KEYDOWN && m != WM_KEYUP && m != WM_CHAR && m != WM_DEADCHAR) || !msg.hwnd) return false;
  wchar_t name[64];
  const int n = GetClassNameW(GetAncestor(msg.hwnd, GA_ROOT), name, 64);
  return n > 0 && std::wstring_view(name, static_cast<size_t>(n)) == kPanelClass;
}

}  // namespace

void guard_thread_keys() {
  if (!add_thread_panel()) return;
  UniqueHook hook(SetWindowsHookExW(WH_GETMESSAGE, &key_guard_hook, g_module, GetCurrentThreadId()));
  if (hook) {
    set_thread_key_hook(std::move(hook));
  } else {
    log_line("키 보호 훅 실패(앱 단축키가 입력란 키를 가로챌 수 있음)");
  }
}

void unguard_thread_keys() noexcept {
  try {
    UniqueHook last = remove_thread_panel();  // unhooks as it goes
  } catch (...) {
    // Not reached: the thread's record exists while it has panels.
  }
}

LRESULT CALLBACK key_guard_hook(int code, WPARAM wparam, LPARAM lparam) noexcept {
  CodeFrame frame;
  if (code == HC_ACTION && wparam == PM_REMOVE && lparam) {
    MSG* msg = reinterpret_cast<MSG*>(lparam);
    if (is_panel_key(*msg)) {
      // Deliver the key to the panel now and hide it from the application's
      // own loop.
      MSG copy = *msg;
      {
        EntryScope scope;
        TranslateMessage(&copy);
        DispatchMessageW(&copy);
      }
      msg->message = WM_NULL;
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace lumaro::hook
