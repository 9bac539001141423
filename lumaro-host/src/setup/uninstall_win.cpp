// Removing the installation. The host's "--quit" runs first, always: it
// ends a resident host and also releases panels left in applications after
// a host was ended some other way, so the panel DLL lets go of the program
// folder. Then the browser bridge and the package's files go. The ways back
// in (uninstall.cmd, the Settings > Apps entry, the logon start) go last and
// only once every other file is gone: a file another program still holds is
// named with what to close, and the user can simply run the removal again.
// The user's data folder stays unless asked; so does anything the user put
// into the program folder.
#include <windows.h>

#include "setup/setup_actions_win.h"

#include "base/deadline.h"
#include "base/path_text.h"
#include "base/text_win.h"
#include "paths/user_paths.h"
#include "setup/folder_swap.h"
#include "setup/setup_files_win.h"
#include "setup/setup_report_win.h"
#include "setup/setup_system_win.h"

namespace lumaro {
namespace {

namespace text = setup_text;

constexpr unsigned kQuitTimeoutMs = 30000;
constexpr unsigned kHostGoneTimeoutMs = 10000;
constexpr unsigned kUnregisterTimeoutMs = 30000;
constexpr unsigned kInUsePatienceMs = 5000;
constexpr unsigned kLastFilePatienceMs = 1000;
constexpr size_t kHeldFilesNamed = 3;

constexpr const wchar_t* kEntryScripts[] = {L"uninstall.cmd", L"uninstall-all.cmd"};

std::string u8(const std::wstring& text) { return to_utf8(text); }

constexpr const wchar_t* kSetupProgram = L"lumaro-setup.exe";

bool same_name(const std::wstring& a, const wchar_t* b) {
  return CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

bool is_entry_script(const std::wstring& name) {
  for (const wchar_t* script : kEntryScripts) {
    if (same_name(name, script)) return true;
  }
  return false;
}

bool is_arch_folder(const std::wstring& name) { return same_name(name, L"x64") || same_name(name, L"x86"); }

std::wstring_view file_name_of(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring_view(path) : std::wstring_view(path).substr(slash + 1);
}

int step_count(const InstallLayout& layout, bool remove_data) {
  if (!is_directory(layout.program_dir)) return 3;  // browser keys, logon start and Apps entry, data
  return remove_data ? 5 : 4;
}

class Uninstaller {
 public:
  Uninstaller(const SetupContext& context, bool remove_data)
      : c_(context), l_(context.layout), remove_data_(remove_data), report_(step_count(l_, remove_data)) {
    host_ = host_path(l_.program_dir, c_.arch_folder);
  }

  int run() {
    if (path_is_inside(c_.self_path, l_.program_dir)) {
      report_.line(fill(text::kUninstallFromProgramDir, {}));
      return 1;
    }
    if (!is_directory(l_.program_dir)) return run_without_program();
    if (!stop_host()) {
      report_.line(fill(text::kUninstallFailed, {}));
      return 1;
    }
    unregister_browser();
    const bool files_gone = remove_program_files();
    remove_entry_points(files_gone);
    if (remove_data_) {
      remove_user_data();
    } else {
      report_.line(fill(text::kDataKept, {u8(l_.data_dir)}));
    }
    if (!files_gone) {
      report_.line(fill(text::kUninstallIncomplete, {u8(uninstall_command(l_.program_dir))}));
      return 2;
    }
    if (report_.failures() == 0) {
      report_.line(fill(text::kUninstalled, {}));
      return 0;
    }
    report_.line(fill(text::kUninstalledWithFailures, {std::to_string(report_.failures())}));
    return 2;
  }

 private:
  // The program is already gone (removed before, or by hand). Leftovers that
  // need no program are still cleared: the logon start, the Apps entry and,
  // with the data, the browser keys, which would point at a missing host.
  int run_without_program() {
    report_.line(fill(text::kNotInstalled, {u8(l_.program_dir)}));
    if (!remove_data_) {
      (void)remove_logon_start();
      (void)remove_apps_entry();
      if (is_directory(l_.data_dir)) report_.line(fill(text::kDataKept, {u8(l_.data_dir)}));
      return 0;
    }
    report_.step(fill(text::kRemoveBrowserKeys, {}));
    if (auto removed = remove_browser_keys(); !removed) {
      report_.failed(fill(text::kRemoveFailed, {"HKCU\\Software\\...\\NativeMessagingHosts\\com.lumaro.browser",
                                                describe(removed.error())}));
    } else {
      report_.done();
    }
    report_.step(fill(text::kRemoveRunValue, {}));
    if (remove_registry_entries()) report_.done();
    remove_user_data();
    if (report_.failures() == 0) {
      report_.line(fill(text::kDataRemoved, {}));
      return 0;
    }
    report_.line(fill(text::kUninstalledWithFailures, {std::to_string(report_.failures())}));
    return 2;
  }

  // This Windows's host first; the other one when only it is left.
  std::wstring quitter() const {
    if (path_exists(host_)) return host_;
    const std::wstring other = host_path(l_.program_dir, c_.arch_folder == L"x64" ? L"x86" : L"x64");
    if (windows_is_64bit() && path_exists(other)) return other;
    return {};
  }

  bool stop_host() {
    report_.step(fill(text::kStopHost, {}));
    const std::wstring exe = quitter();
    if (exe.empty()) {
      // Without a host there is nothing to ask; a host window of a program
      // that no longer exists here cannot be stopped from here either.
      if (host_window_exists()) return fail(fill(text::kNoHostToAsk, {u8(host_)}));
      report_.skipped();
      return true;
    }
    if (auto quit = run_and_wait(exe, L"--quit", c_.home_dir, kQuitTimeoutMs); !quit) {
      return fail(fill(text::kQuitNotRun, {describe(quit.error())}));
    }
    if (!wait_until(Deadline::after(std::chrono::milliseconds(kHostGoneTimeoutMs)), [] { return !host_window_exists(); },
                    100)) {
      return fail(fill(text::kHostStillRunning, {}));
    }
    report_.done();
    return true;
  }

  void unregister_browser() {
    report_.step(fill(text::kUnregisterBrowser, {}));
    if (!path_exists(host_)) {
      // The keys are ours to remove even when the host that writes them is gone.
      if (auto removed = remove_browser_keys(); !removed) {
        report_.failed(fill(text::kRemoveFailed, {"HKCU\\Software\\...\\NativeMessagingHosts\\com.lumaro.browser",
                                                  describe(removed.error())}));
      } else {
        report_.done();
      }
      return;
    }
    Result<unsigned long> code = run_and_wait(host_, L"--unregister-browser", c_.home_dir, kUnregisterTimeoutMs);
    if (!code) {
      report_.failed(fill(text::kProgramNotRun, {u8(host_), describe(code.error())}));
    } else if (*code != 0) {
      report_.failed(fill(text::kUnregisterFailed, {std::to_string(*code), u8(join_path(l_.data_dir, L"log"))}));
    } else {
      report_.done();
    }
  }

  // Every package file but what a second run needs: the uninstall scripts
  // and the setup programs they start. Goes on past a file that cannot be
  // removed, so one run removes all it can; true when nothing else is left.
  bool remove_program_files() {
    report_.step(fill(text::kRemoveProgram, {u8(l_.program_dir)}));
    DiskFolderOps ops(kInUsePatienceMs);
    const std::vector<std::wstring> kept_in_backup = tidy_before_uninstall(l_, ops);
    std::vector<std::wstring> held;
    const auto remove = [&](const std::wstring& path) {
      if (remove_tree(path, kInUsePatienceMs)) return;
      std::vector<std::wstring> left = files_under(path);
      if (left.empty()) left.push_back(path);
      held.insert(held.end(), left.begin(), left.end());
    };
    for (const std::wstring& name : folder_entries(l_.program_dir)) {
      if (!is_package_entry(name) && name != L"install.cmd") continue;
      if (is_entry_script(name)) continue;
      const std::wstring path = join_path(l_.program_dir, name);
      if (!is_arch_folder(name) || !is_directory(path)) {
        remove(path);
        continue;
      }
      for (const std::wstring& inner : folder_entries(path)) {
        if (!same_name(inner, kSetupProgram)) remove(join_path(path, inner));
      }
    }
    if (held.empty()) {
      report_.done();
    } else {
      report_held(held);
    }
    if (!kept_in_backup.empty()) {
      report_.note(fill(text::kUserEntriesKept, {u8(l_.backup_dir) + ": " + joined(kept_in_backup)}));
    }
    return held.empty();
  }

  void report_held(const std::vector<std::wstring>& held) {
    std::vector<const Bilingual*> advice;
    for (size_t i = 0; i < held.size() && i < kHeldFilesNamed; ++i) {
      const FilledText what = fill(text::kHeldFile, {u8(held[i])});
      if (i == 0) {
        report_.failed(what);
      } else {
        report_.note(what);
      }
      if (const std::vector<std::wstring> holders = programs_holding(held[i]); !holders.empty()) {
        report_.note(fill(text::kHeldBy, {joined(holders)}));
      }
    }
    if (held.size() > kHeldFilesNamed) {
      report_.note(fill(text::kHeldFilesMore, {std::to_string(held.size() - kHeldFilesNamed)}));
    }
    for (const std::wstring& file : held) {
      const Bilingual* what_to_close = &held_file_advice(file_name_of(file));
      bool seen = false;
      for (const Bilingual* known : advice) seen = seen || known == what_to_close;
      if (!seen) advice.push_back(what_to_close);
    }
    for (const Bilingual* what_to_close : advice) report_.note(fill(*what_to_close, {}));
  }

  // The uninstall scripts, the setup programs and the program folder
  // itself, then the Apps entry and the logon start. Kept as they are while other files remain,
  // so the removal can be run again the way it was run the first time.
  void remove_entry_points(bool files_gone) {
    report_.step(fill(text::kRemoveEntryPoints, {}));
    if (!files_gone) {
      report_.outcome(text::kKeptForRetry);
      return;
    }
    const std::vector<std::wstring> kept = user_entries(folder_entries(l_.program_dir));
    if (kept.empty()) {
      if (auto removed = remove_empty_program_dir(); !removed) {
        report_.failed(fill(text::kRemoveFailed, {u8(l_.program_dir), describe(removed.error())}));
        return;
      }
    } else {
      for (const wchar_t* entry : {L"uninstall.cmd", L"uninstall-all.cmd", L"x64", L"x86"}) {
        const std::wstring path = join_path(l_.program_dir, entry);
        if (auto removed = remove_tree(path, kInUsePatienceMs); !removed) {
          report_.failed(fill(text::kRemoveFailed, {u8(path), describe(removed.error())}));
          return;
        }
      }
    }
    if (!remove_registry_entries()) return;
    report_.done();
    if (!kept.empty()) report_.note(fill(text::kUserEntriesKept, {joined(kept)}));
  }

  bool remove_registry_entries() {
    if (auto removed = remove_apps_entry(); !removed) {
      report_.failed(fill(text::kRemoveFailed, {"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumaro",
                                                describe(removed.error())}));
      return false;
    }
    if (auto removed = remove_logon_start(); !removed) {
      report_.failed(fill(text::kRemoveFailed, {"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Lumaro",
                                                describe(removed.error())}));
      return false;
    }
    return true;
  }

  // A file that another program still holds open (the uninstall script
  // itself, under a command interpreter that keeps it open; a virus scanner)
  // is deleted only when it is closed, and until then its folder is not
  // empty. The folder then leaves the programs folder for the temporary
  // folder, where the file disappears on its own once it is closed.
  Result<void> remove_empty_program_dir() {
    Result<void> removed = remove_tree(l_.program_dir, kLastFilePatienceMs);
    if (removed.ok()) return removed;
    const std::wstring temp = temp_dir();
    if (temp.empty()) return removed;
    const std::wstring parked = join_path(temp, L"lumaro-removed-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                                    std::to_wstring(GetTickCount64()));
    if (auto moved = rename_path(l_.program_dir, parked); !moved) return removed;
    return {};
  }

  void remove_user_data() {
    report_.step(fill(text::kRemoveData, {u8(l_.data_dir)}));
    if (auto removed = remove_tree(l_.data_dir, kInUsePatienceMs); !removed) {
      report_.failed(fill(text::kRemoveFailed, {u8(l_.data_dir), describe(removed.error())}));
      return;
    }
    report_.done();
  }

  bool fail(const FilledText& why) {
    report_.failed(why);
    return false;
  }

  const SetupContext& c_;
  const InstallLayout& l_;
  bool remove_data_;
  SetupReport report_;
  std::wstring host_;
};

}  // namespace

int run_uninstall(const SetupContext& context, bool remove_data) { return Uninstaller(context, remove_data).run(); }

}  // namespace lumaro
