#include <windows.h>

#include "relay/browser_registration_win.h"

#include <optional>
#include <string>

#include "base/file_win.h"
#include "base/module_win.h"
#include "base/text_win.h"
#include "log/log.h"
#include "relay/browser_manifest.h"

namespace lumaro {
namespace {

std::optional<std::string> own_exe_path() {
  const auto path = module_path();
  if (!path) return std::nullopt;
  return to_utf8(*path);
}

bool set_default_value(const std::wstring& key, const std::wstring& value) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      &opened, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The stored size counts the terminating NUL.
  const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  const LSTATUS set = RegSetValueExW(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
  RegCloseKey(opened);
  return set == ERROR_SUCCESS;
}

}  // namespace

int register_browser_host() {
  const std::optional<std::string> exe = own_exe_path();
  const std::string manifest_path = manifest_path_for(exe);
  const auto written = write_whole_file(to_wide(manifest_path), manifest_text(exe.value_or("")));
  if (!written) {
    log_line("NM 매니페스트 쓰기 실패 " + written.error().text());
    return 1;
  }
  bool all = true;
  for (const BrowserKey& row : kBrowserKeys) {
    if (set_default_value(to_wide(row.key), to_wide(manifest_path))) {
      log_line("NM 등록 " + std::string(row.label) + " HKCU\\" + std::string(row.key));
    } else {
      log_line("NM 등록 실패 " + std::string(row.label));
      all = false;
    }
  }
  return all ? 0 : 2;
}

int unregister_browser_host() {
  for (const BrowserKey& row : kBrowserKeys) {
    RegDeleteKeyW(HKEY_CURRENT_USER, to_wide(row.key).c_str());
    log_line("NM 등록 해제 " + std::string(row.label));
  }
  DeleteFileW(to_wide(manifest_path_for(own_exe_path())).c_str());
  return 0;
}

}  // namespace lumaro
