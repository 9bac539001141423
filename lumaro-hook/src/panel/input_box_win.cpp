#include "panel/input_box_win.h"

#include "attach/entry_scope.h"
#include "attach/registered_messages_win.h"
#include "attach/subclass_api_win.h"
#include "panel/conversation_view_win.h"

namespace lumaro::hook {
namespace {

bool shift_down() noexcept { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

LRESULT CALLBACK input_box_proc(HWND input, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                DWORD_PTR data) noexcept {
  CodeFrame frame;
  switch (message) {
    case WM_GETDLGCODE:
      return def_subclass_proc(input, message, wparam, lparam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (wparam == VK_RETURN && !shift_down()) {
        PostMessageW(reinterpret_cast<HWND>(data), ui_message(), kUiSend, 0);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wparam == L'\r' && !shift_down()) return 0;
      break;
    case WM_NCDESTROY:
      remove_subclass(input, &input_box_proc, kInputSubclassId);
      break;
    default:
      break;
  }
  return def_subclass_proc(input, message, wparam, lparam);
}

}  // namespace

void subclass_input_box(HWND input, HWND panel) noexcept {
  set_subclass(input, &input_box_proc, kInputSubclassId, reinterpret_cast<DWORD_PTR>(panel));
}

}  // namespace lumaro::hook
