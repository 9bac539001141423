// Facts about loaded modules: a module's file path, and functions that only
// newer systems export, looked up at run time so the binaries still start on
// older Windows and on Wine.
#pragma once

#include <windows.h>

#include <string>

#include "base/result.h"

namespace lumaro {

// Full path of `module` (null: the process's executable), however long.
Result<std::wstring> module_path(HMODULE module = nullptr);

// The export `name` of an already loaded system module, or null when the
// module or the export is absent. Callers that look it up often keep the
// result in a function-local static.
// `FnPtr` is the function pointer type, e.g. UINT(WINAPI*)(HWND).
template <typename FnPtr>
FnPtr optional_export(const wchar_t* module, const char* name) noexcept {
  HMODULE loaded = GetModuleHandleW(module);
  if (!loaded) return nullptr;
  return reinterpret_cast<FnPtr>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
}

}  // namespace lumaro
