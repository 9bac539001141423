#include "attach/subclass_api_win.h"

#include "base/module_win.h"
#include "base/module_win.h"

namespace lumaro::hook {
namespace {

using SetFn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
using GetFn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR*);
using RemoveFn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR);
using DefFn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

constexpr wchar_t kComctl[] = L"comctl32.dll";

// comctl32 is loaded on the first look-up and never freed: it stays for the
// life of the process once asked for, so the cached pointers stay valid even
// across unloads and reloads of this DLL. Looked up by name, then by the
// ordinal that older comctl32 versions export them under.
template <typename Fn, WORD Ordinal>
Fn comctl_export(const char* name) noexcept {
  if (!LoadLibraryW(kComctl)) return nullptr;
  if (Fn fn = optional_export<Fn>(kComctl, name)) return fn;
  return optional_export<Fn>(kComctl, MAKEINTRESOURCEA(Ordinal));
}

}  // namespace

bool set_subclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) noexcept {
  static constinit LazyExport<SetFn> set(
      []() noexcept { return comctl_export<SetFn, 410>("SetWindowSubclass"); });
  const SetFn fn = set.get();
  return fn && fn(window, proc, id, data);
}

bool get_subclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR* data) noexcept {
  static constinit LazyExport<GetFn> get(
      []() noexcept { return comctl_export<GetFn, 411>("GetWindowSubclass"); });
  *data = 0;
  const GetFn fn = get.get();
  return fn && fn(window, proc, id, data);
}

bool remove_subclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) noexcept {
  static constinit LazyExport<RemoveFn> remove(
      []() noexcept { return comctl_export<RemoveFn, 412>("RemoveWindowSubclass"); });
  const RemoveFn fn = remove.get();
  return fn && fn(window, proc, id);
}

LRESULT def_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  static constinit LazyExport<DefFn> def(
      []() noexcept { return comctl_export<DefFn, 413>("DefSubclassProc"); });
  const DefFn fn = def.get();
  return fn ? fn(window, message, wparam, lparam) : DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace lumaro::hook
