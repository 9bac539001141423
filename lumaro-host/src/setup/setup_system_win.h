// What the setup program asks of Windows besides files: running the host's
// command-line actions, starting the resident host, looking for its window,
// the per-user logon start value, and printing the report. Called on the
// setup program's only thread.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "base/unique_any_win.h"

namespace lumaro {

// True on 64-bit Windows, also when this is the 32-bit build under WOW64.
bool windows_is_64bit();

// Runs `"exe" args` with the working folder `cwd` and waits for it to end;
// its exit code, or an error when it could not start or did not end within
// `timeout_ms` (WAIT_TIMEOUT; the process is left running).
Result<unsigned long> run_and_wait(const std::wstring& exe, const std::wstring& args, const std::wstring& cwd,
                                   unsigned timeout_ms);

// Starts `"exe"` with the working folder `cwd` and returns its process.
Result<UniqueHandle> start_program(const std::wstring& exe, const std::wstring& cwd);

// True while a resident host of either bitness has its window in this session.
bool host_window_exists();

// HKCU\Software\Microsoft\Windows\CurrentVersion\Run, value "Lumaro".
Result<void> set_logon_start(const std::wstring& command);
Result<void> remove_logon_start();  // a missing value is success

// The per-user entry of Settings > Apps (and the old "Programs and
// Features"): HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumaro.
struct AppsEntry {
  std::wstring version;
  std::wstring install_location;
  std::wstring uninstall_command;
  std::wstring icon;  // a program whose icon stands for Lumaro
};
Result<void> set_apps_entry(const AppsEntry& entry);
Result<void> remove_apps_entry();  // a missing key is success

// The browsers' per-user native-messaging keys of Lumaro, removed directly
// (for when the host that would remove them is already gone); missing keys
// are success.
Result<void> remove_browser_keys();

// Writes UTF-8 text to standard output: as UTF-16 to a console (whatever its
// code page), as UTF-8 bytes to a file or pipe.
void print(std::string_view text);

}  // namespace lumaro
