#include "base/module_win.h"

namespace lumaro {

Result<std::wstring> module_path(HMODULE module) {
  // Paths may exceed MAX_PATH; the longest a path can be is 32767 units.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return Error{"GetModuleFileNameW", GetLastError()};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= 32768) return Error{"GetModuleFileNameW", ERROR_INSUFFICIENT_BUFFER};
    path.resize(path.size() * 2);
  }
}

}  // namespace lumaro
