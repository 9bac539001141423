// Installing or upgrading in place. The new files are copied next to the
// program folder first, while the running host goes on working; only then
// is the host stopped and the folder swapped with two renames, so the
// program folder is always one whole version. Every failure before the swap
// leaves the previous installation as it was, running.
#include <windows.h>

#include "setup/setup_actions_win.h"

#include "base/deadline.h"
#include "base/file_win.h"
#include "base/path_text.h"
#include "base/text_win.h"
#include "setup/folder_swap.h"
#include "setup/setup_files_win.h"
#include "setup/setup_report_win.h"
#include "setup/setup_system_win.h"

namespace lumaro {
namespace {

namespace text = setup_text;

constexpr int kInstallSteps = 7;
constexpr unsigned kQuitTimeoutMs = 30000;       // "--quit" waits about 5 s for hosts, then releases panels
constexpr unsigned kHostGoneTimeoutMs = 10000;
constexpr unsigned kRegisterTimeoutMs = 30000;
constexpr unsigned kHostReadyTimeoutMs = 20000;
constexpr unsigned kInUsePatienceMs = 5000;      // a panel DLL unloads itself shortly after its release

std::string u8(const std::wstring& text) { return to_utf8(text); }

class Installer {
 public:
  explicit Installer(const SetupContext& context)
      : c_(context), l_(context.layout), report_(kInstallSteps) {
    source_root_ = std::wstring(parent_of(parent_of(std::wstring_view(c_.self_path)).value_or(L"")).value_or(L""));
  }

  int run() {
    if (!check_package() || !copy_to_staging() || !stop_running_host() || !swap_folders()) {
      report_.line(fill(text::kInstallFailed, {}));
      if (!stranded_) report_.line(fill(text::kNothingChanged, {}));
      return 1;
    }
    register_logon_start();
    register_browser();
    start_host();
    const int code = report_.failures() == 0 ? 0 : 2;
    if (code == 0) {
      report_.line(fill(text::kInstalled, {u8(l_.program_dir)}));
    } else {
      report_.line(fill(text::kInstalledWithFailures, {std::to_string(report_.failures())}));
    }
    point_to_guides();
    return code;
  }

 private:
  bool check_package() {
    report_.step(fill(text::kCheckPackage, {u8(source_root_)}));
    // The folders this run replaces or clears must not hold the files it copies.
    for (const std::wstring* own : {&l_.program_dir, &l_.staging_dir, &l_.backup_dir}) {
      if (path_is_inside(source_root_, *own)) return fail(fill(text::kInstallFromProgramDir, {}));
    }
    for (const std::wstring& file : required_package_files()) {
      if (!path_exists(join_path(source_root_, file))) return fail(fill(text::kPackageIncomplete, {u8(file)}));
    }
    report_.done();
    return true;
  }

  bool copy_to_staging() {
    report_.step(fill(text::kCopy, {u8(l_.staging_dir)}));
    // Left by an install that was cut short, or by an upgrade that could not
    // delete every old file at once.
    DiskFolderOps ops(kInUsePatienceMs);
    const TidyResult tidied = tidy_before_install(l_, ops);
    if (tidied.restored) report_.note(fill(text::kRestored, {u8(l_.program_dir)}));
    if (!tidied.user_kept.empty()) {
      return fail(fill(text::kBackupHoldsUserEntries, {u8(tidied.path), joined(tidied.user_kept)}));
    }
    if (!tidied.ok) return cannot_write(tidied.path, tidied.error);
    create_directories(l_.programs_dir);
    if (!CreateDirectoryW(l_.staging_dir.c_str(), nullptr)) {
      return cannot_write(l_.staging_dir, Error{"CreateDirectoryW", GetLastError()});
    }
    for (const PackageEntry& entry : package_entries()) {
      const std::wstring from = join_path(source_root_, entry.name);
      if (!entry.required && !path_exists(from)) continue;
      if (auto copied = copy_tree(from, join_path(l_.staging_dir, entry.name)); !copied) {
        (void)remove_tree(l_.staging_dir);
        return cannot_write(l_.staging_dir, copied.error());
      }
    }
    report_.done();
    return true;
  }

  bool stop_running_host() {
    report_.step(fill(text::kStopHost, {}));
    host_was_running_ = host_window_exists();
    // The new host's "--quit" closes any resident host, whichever folder it
    // was started from, and releases the panels of both bitnesses: also
    // those left in applications by a host that was ended some other way,
    // whose panel DLL would otherwise keep the program folder from moving.
    const std::wstring quitter = host_path(l_.staging_dir, c_.arch_folder);
    if (auto quit = run_and_wait(quitter, L"--quit", c_.home_dir, kQuitTimeoutMs); !quit) {
      (void)remove_tree(l_.staging_dir);
      return fail(fill(text::kQuitNotRun, {describe(quit.error())}));
    }
    if (!wait_until(Deadline::after(std::chrono::milliseconds(kHostGoneTimeoutMs)), [] { return !host_window_exists(); },
                    100)) {
      (void)remove_tree(l_.staging_dir);
      return fail(fill(text::kHostStillRunning, {}));
    }
    report_.done();
    return true;
  }

  bool swap_folders() {
    report_.step(fill(text::kSwap, {u8(l_.program_dir)}));
    DiskFolderOps ops(kInUsePatienceMs);
    const SwapResult swapped = swap_program_folder(l_, ops);
    switch (swapped.state) {
      case SwapState::unchanged:
      case SwapState::rolled_back:
        return swap_failed(swapped.error);
      case SwapState::stranded:
        // Neither folder is deleted and no host is started from a folder that
        // is not there; the next install puts the previous version back first.
        stranded_ = true;
        return fail(fill(text::kStranded, {u8(l_.program_dir), u8(l_.backup_dir), u8(l_.staging_dir),
                                           describe(swapped.error)}));
      case SwapState::replaced_user_kept:
        report_.done();
        report_.note(fill(text::kUserEntriesInBackup, {u8(l_.backup_dir), joined(swapped.user_kept)}));
        return true;
      case SwapState::replaced_old_left:
        report_.done();
        report_.note(fill(text::kOldCopyLeft, {u8(l_.backup_dir), describe(swapped.cleanup_error)}));
        return true;
      case SwapState::replaced:
        break;
    }
    report_.done();
    return true;
  }

  // The guides ship as HTML pages too, which a double-click opens.
  void point_to_guides() {
    const std::wstring ko = join_path(l_.program_dir, L"사용-안내.html");
    const std::wstring en = join_path(l_.program_dir, L"user-guide.html");
    if (!path_exists(ko) || !path_exists(en)) return;
    FilledText guide = fill(text::kGuide, {u8(ko)});
    guide.en = fill(text::kGuide, {u8(en)}).en;
    report_.line(guide);
  }

  void register_logon_start() {
    report_.step(fill(text::kRunValue, {}));
    const std::wstring host = host_path(l_.program_dir, c_.arch_folder);
    if (auto set = set_logon_start(run_value_command(host)); !set) {
      report_.failed(fill(text::kRunValueFailed, {describe(set.error())}));
      return;
    }
    const AppsEntry entry{c_.version, l_.program_dir, uninstall_command(l_.program_dir), host};
    if (auto listed = set_apps_entry(entry); !listed) {
      report_.failed(fill(text::kAppsEntryFailed, {describe(listed.error())}));
      return;
    }
    report_.done();
  }

  void register_browser() {
    report_.step(fill(text::kRegisterBrowser, {}));
    const std::wstring host = host_path(l_.program_dir, c_.arch_folder);
    Result<unsigned long> code = run_and_wait(host, L"--register-browser", c_.home_dir, kRegisterTimeoutMs);
    if (!code) {
      report_.failed(fill(text::kProgramNotRun, {u8(host), describe(code.error())}));
    } else if (*code != 0) {
      report_.failed(fill(text::kRegisterFailed, {std::to_string(*code), u8(join_path(l_.data_dir, L"log"))}));
    } else {
      report_.done();
    }
  }

  void start_host() {
    const std::wstring host = host_path(l_.program_dir, c_.arch_folder);
    report_.step(fill(text::kStartHost, {u8(host)}));
    Result<UniqueHandle> started = start_program(host, c_.home_dir);
    if (!started) {
      report_.failed(fill(text::kProgramNotRun, {u8(host), describe(started.error())}));
      return;
    }
    const HANDLE process = started->get();
    const bool ready = wait_until(
        Deadline::after(std::chrono::milliseconds(kHostReadyTimeoutMs)),
        [&] { return host_window_exists() || WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, 100);
    if (host_window_exists()) {
      report_.done();
      return;
    }
    const std::string logs = u8(join_path(l_.data_dir, L"log"));
    DWORD code = 0;
    if (ready && GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) {
      report_.failed(fill(text::kHostEnded, {std::to_string(code), logs}));
    } else {
      report_.failed(fill(text::kHostNotReady, {logs}));
    }
  }

  bool fail(const FilledText& why) {
    report_.failed(why);
    return false;
  }

  bool cannot_write(const std::wstring& path, const Error& error) {
    return fail(fill(text::kCannotWrite, {u8(path), describe(error)}));
  }

  // Puts back what was running before the host was stopped; the folder
  // itself is already the previous one again.
  bool swap_failed(const Error& error) {
    (void)remove_tree(l_.staging_dir, kInUsePatienceMs);
    if (host_was_running_) {
      (void)start_program(host_path(l_.program_dir, c_.arch_folder), c_.home_dir);
    }
    return fail(fill(text::kSwapFailed, {u8(l_.program_dir), describe(error)}));
  }

  const SetupContext& c_;
  const InstallLayout& l_;
  SetupReport report_;
  std::wstring source_root_;
  bool host_was_running_ = false;
  bool stranded_ = false;
};

}  // namespace

int run_install(const SetupContext& context) { return Installer(context).run(); }

}  // namespace lumaro
