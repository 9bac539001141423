// Removing the installation: the host is stopped first (its "--quit" also
// releases every panel, so the panel DLL lets go of the program folder),
// then the browser bridge, the logon start and the package's files go. The
// user's data folder stays unless asked; so does anything the user put into
// the program folder.
#include <windows.h>

#include "setup/setup_actions_win.h"

#include "base/deadline.h"
#include "base/path_text.h"
#include "base/text_win.h"
#include "paths/user_paths.h"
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

std::string u8(const std::wstring& text) { return to_utf8(text); }

std::string joined(const std::vector<std::wstring>& names) {
  std::string out;
  for (const std::wstring& name : names) {
    if (!out.empty()) out += ", ";
    out += to_utf8(name);
  }
  return out;
}

class Uninstaller {
 public:
  Uninstaller(const SetupContext& context, bool remove_data)
      : c_(context), l_(context.layout), remove_data_(remove_data), report_(remove_data ? 5 : 4) {
    host_ = host_path(l_.program_dir, c_.arch_folder);
  }

  int run() {
    if (path_is_inside(c_.self_path, l_.program_dir)) {
      report_.line(fill(text::kUninstallFromProgramDir, {}));
      return 1;
    }
    if (!is_directory(l_.program_dir)) {
      // Nothing to stop or unregister; a logon start left by hand still goes.
      report_.line(fill(text::kNotInstalled, {u8(l_.program_dir)}));
      (void)remove_logon_start();
      (void)remove_apps_entry();
      return 0;
    }
    if (!stop_host()) {
      report_.line(fill(text::kUninstallFailed, {}));
      return 1;
    }
    unregister_browser();
    remove_run_value();
    remove_program();
    if (remove_data_) {
      remove_user_data();
    } else {
      report_.line(fill(text::kDataKept, {u8(l_.data_dir)}));
    }
    if (report_.failures() == 0) {
      report_.line(fill(text::kUninstalled, {}));
      return 0;
    }
    report_.line(fill(text::kUninstalledWithFailures, {std::to_string(report_.failures())}));
    return 2;
  }

 private:
  bool stop_host() {
    report_.step(fill(text::kStopHost, {}));
    if (!host_window_exists()) {
      report_.skipped();
      return true;
    }
    if (!path_exists(host_)) return fail(fill(text::kNoHostToAsk, {u8(host_)}));
    if (auto quit = run_and_wait(host_, L"--quit", c_.home_dir, kQuitTimeoutMs); !quit) {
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
      report_.failed(fill(text::kNoHostToAsk, {u8(host_)}));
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

  void remove_run_value() {
    report_.step(fill(text::kRemoveRunValue, {}));
    if (auto removed = remove_logon_start(); !removed) {
      report_.failed(fill(text::kRemoveFailed, {"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Lumaro",
                                                describe(removed.error())}));
      return;
    }
    if (auto removed = remove_apps_entry(); !removed) {
      report_.failed(fill(text::kRemoveFailed, {"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumaro",
                                                describe(removed.error())}));
      return;
    }
    report_.done();
  }

  void remove_program() {
    report_.step(fill(text::kRemoveProgram, {u8(l_.program_dir)}));
    // Whatever an earlier upgrade could not finish goes too.
    for (const std::wstring* leftover : {&l_.staging_dir, &l_.backup_dir}) (void)remove_tree(*leftover, kInUsePatienceMs);
    bool all_removed = true;
    for (const std::wstring& name : folder_entries(l_.program_dir)) {
      if (!is_package_entry(name) && name != L"install.cmd") continue;
      const std::wstring path = join_path(l_.program_dir, name);
      if (auto removed = remove_tree(path, kInUsePatienceMs); !removed) {
        report_.failed(fill(text::kRemoveFailed, {u8(path), describe(removed.error())}));
        all_removed = false;
        break;
      }
    }
    if (!all_removed) return;
    const std::vector<std::wstring> kept = user_entries(folder_entries(l_.program_dir));
    if (kept.empty()) {
      if (auto removed = remove_empty_program_dir(); !removed) {
        report_.failed(fill(text::kRemoveFailed, {u8(l_.program_dir), describe(removed.error())}));
        return;
      }
      report_.done();
      return;
    }
    report_.done();
    report_.note(fill(text::kUserEntriesKept, {joined(kept)}));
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
