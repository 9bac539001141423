#include <windows.h>

#include "setup/setup_system_win.h"

#include "base/text_win.h"
#include "main/host_names.h"
#include "relay/browser_manifest.h"

namespace lumaro {
namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"Lumaro";
constexpr wchar_t kAppsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumaro";

Result<PROCESS_INFORMATION> create(const std::wstring& exe, const std::wstring& args, const std::wstring& cwd) {
  std::wstring command = L"\"" + exe + L"\"";
  if (!args.empty()) command += L" " + args;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // No handles are inherited: the host must not keep the setup's console or
  // pipes open after the setup has ended.
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      cwd.empty() ? nullptr : cwd.c_str(), &startup, &info)) {
    return Error{"CreateProcessW", GetLastError()};
  }
  CloseHandle(info.hThread);
  return info;
}

}  // namespace

bool windows_is_64bit() {
#ifdef _WIN64
  return true;
#else
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

Result<unsigned long> run_and_wait(const std::wstring& exe, const std::wstring& args, const std::wstring& cwd,
                                   unsigned timeout_ms) {
  Result<PROCESS_INFORMATION> started = create(exe, args, cwd);
  if (!started) return started.error();
  const UniqueHandle process(started->hProcess);
  const DWORD waited = WaitForSingleObject(process.get(), timeout_ms);
  if (waited == WAIT_TIMEOUT) return Error{"WaitForSingleObject", WAIT_TIMEOUT};
  if (waited != WAIT_OBJECT_0) return Error{"WaitForSingleObject", GetLastError()};
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) return Error{"GetExitCodeProcess", GetLastError()};
  return static_cast<unsigned long>(code);
}

Result<UniqueHandle> start_program(const std::wstring& exe, const std::wstring& cwd) {
  Result<PROCESS_INFORMATION> started = create(exe, L"", cwd);
  if (!started) return started.error();
  return UniqueHandle(started->hProcess);
}

bool host_window_exists() {
  for (const wchar_t* cls : kAllHostWindowClasses) {
    if (FindWindowExW(HWND_MESSAGE, nullptr, cls, nullptr)) return true;
  }
  return false;
}

Result<void> set_logon_start(const std::wstring& command) {
  const DWORD bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
  const LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, REG_SZ, command.c_str(), bytes);
  if (status != ERROR_SUCCESS) return Error{"RegSetKeyValueW", static_cast<uint32_t>(status)};
  return {};
}

Result<void> remove_logon_start() {
  const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kRunValue);
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    return Error{"RegDeleteKeyValueW", static_cast<uint32_t>(status)};
  }
  return {};
}

Result<void> set_apps_entry(const AppsEntry& entry) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kAppsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                   nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return Error{"RegCreateKeyExW", static_cast<uint32_t>(status)};
  const auto text = [&](const wchar_t* name, const std::wstring& value) {
    if (status != ERROR_SUCCESS) return;
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  };
  const auto number = [&](const wchar_t* name, DWORD value) {
    if (status != ERROR_SUCCESS) return;
    status = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  };
  text(L"DisplayName", L"Lumaro");
  text(L"DisplayVersion", entry.version);
  text(L"InstallLocation", entry.install_location);
  text(L"UninstallString", entry.uninstall_command);
  text(L"DisplayIcon", entry.icon);
  number(L"NoModify", 1);
  number(L"NoRepair", 1);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return Error{"RegSetValueExW", static_cast<uint32_t>(status)};
  return {};
}

Result<void> remove_apps_entry() {
  const LSTATUS status = RegDeleteKeyW(HKEY_CURRENT_USER, kAppsKey);
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return Error{"RegDeleteKeyW", static_cast<uint32_t>(status)};
  return {};
}

Result<void> remove_browser_keys() {
  Result<void> first_failure;
  for (const BrowserKey& row : kBrowserKeys) {
    const LSTATUS status = RegDeleteKeyW(HKEY_CURRENT_USER, to_wide(row.key).c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && first_failure.ok()) {
      first_failure = Error{"RegDeleteKeyW", static_cast<uint32_t>(status)};
    }
  }
  return first_failure;
}

void print(std::string_view text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!out || out == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(out, &mode)) {
    const std::wstring wide = to_wide(text);
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

}  // namespace lumaro
