#include <gtest/gtest.h>

#include <map>
#include <set>

#include "setup/folder_swap.h"
#include "setup/install_layout.h"
#include "setup/setup_options.h"
#include "setup/setup_text.h"

namespace lumaro {
namespace {

TEST(InstallLayout, FoldersUnderLocalAppData) {
  for (const std::wstring base : {L"C:\\Users\\kim\\AppData\\Local", L"C:\\Users\\kim\\AppData\\Local\\"}) {
    const InstallLayout layout = install_layout(base);
    EXPECT_EQ(layout.programs_dir, L"C:\\Users\\kim\\AppData\\Local\\Programs");
    EXPECT_EQ(layout.program_dir, L"C:\\Users\\kim\\AppData\\Local\\Programs\\Lumaro");
    EXPECT_EQ(layout.staging_dir, L"C:\\Users\\kim\\AppData\\Local\\Programs\\Lumaro.new");
    EXPECT_EQ(layout.backup_dir, L"C:\\Users\\kim\\AppData\\Local\\Programs\\Lumaro.old");
  }
  // The data folder is the one the host and the panels use, beside Programs.
  EXPECT_EQ(install_layout(L"D:\\p").data_dir, L"D:\\p\\Lumaro");
}

TEST(InstallLayout, HostOfThisWindowsAndItsLogonCommand) {
  EXPECT_EQ(host_path(L"C:\\L", host_arch_folder(true)), L"C:\\L\\x64\\lumaro-host.exe");
  EXPECT_EQ(host_path(L"C:\\L", host_arch_folder(false)), L"C:\\L\\x86\\lumaro-host.exe");
  // Quoted, so a profile folder with a space still starts the host.
  EXPECT_EQ(run_value_command(L"C:\\Users\\Kim Lee\\x64\\lumaro-host.exe"),
            L"\"C:\\Users\\Kim Lee\\x64\\lumaro-host.exe\"");
  EXPECT_EQ(uninstall_command(L"C:\\Users\\Kim Lee\\Programs\\Lumaro"),
            L"\"C:\\Users\\Kim Lee\\Programs\\Lumaro\\uninstall.cmd\"");
}

TEST(InstallLayout, WhatBelongsToTheUser) {
  const std::vector<std::wstring> entries{L"X64", L"x86", L"gemini", L"Uninstall.cmd", L"install.cmd",
                                          L"사용-안내.md", L"user-guide.md", L"notes.txt"};
  EXPECT_EQ(user_entries(entries), (std::vector<std::wstring>{L"gemini", L"notes.txt"}));
  EXPECT_TRUE(is_package_entry(L"x64"));
  EXPECT_FALSE(is_package_entry(L"x64.bak"));
  EXPECT_FALSE(is_package_entry(L"install.cmd"));  // never copied into the program folder
}

TEST(InstallLayout, PathInsideFolder) {
  struct Case {
    const wchar_t* path;
    const wchar_t* dir;
    bool inside;
  };
  const Case cases[] = {
      {L"C:\\P\\Lumaro\\x64\\lumaro-setup.exe", L"C:\\P\\Lumaro", true},
      {L"c:/p/LUMARO/x64/lumaro-setup.exe", L"C:\\P\\Lumaro\\", true},
      {L"C:\\P\\Lumaro", L"C:\\P\\Lumaro", true},
      {L"C:\\P\\Lumaro.new\\x64\\lumaro-setup.exe", L"C:\\P\\Lumaro", false},
      {L"C:\\Users\\kim\\Downloads\\lumaro\\x64\\lumaro-setup.exe", L"C:\\P\\Lumaro", false},
      {L"C:\\P", L"C:\\P\\Lumaro", false},
      {L"C:\\P\\Lumaro\\x", L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_is_inside(c.path, c.dir), c.inside) << ::testing::PrintToString(std::wstring(c.path));
  }
}

TEST(SetupOptions, ActionsAndOptions) {
  struct Case {
    std::vector<std::string> args;
    SetupAction action;
    bool remove_data;
    bool bad;
  };
  const Case cases[] = {
      {{"install"}, SetupAction::install, false, false},
      {{"uninstall"}, SetupAction::uninstall, false, false},
      {{"uninstall", "--remove-data"}, SetupAction::uninstall, true, false},
      {{"--remove-data", "uninstall"}, SetupAction::uninstall, true, false},
      {{"install", "--remove-data"}, SetupAction::usage, true, true},
      {{}, SetupAction::usage, false, true},
      {{"Install"}, SetupAction::usage, false, true},
      {{"install", "uninstall"}, SetupAction::usage, false, true},
      {{"install", "--force"}, SetupAction::usage, false, true},
      {{"--help"}, SetupAction::usage, false, false},
      {{"uninstall", "/?"}, SetupAction::usage, false, false},
  };
  for (const Case& c : cases) {
    const SetupOptions options = parse_setup_options(c.args);
    EXPECT_EQ(options.action, c.action) << ::testing::PrintToString(c.args);
    EXPECT_EQ(options.bad, c.bad) << ::testing::PrintToString(c.args);
    if (!c.bad) {
      EXPECT_EQ(options.remove_data, c.remove_data) << ::testing::PrintToString(c.args);
    }
  }
}

size_t slots(std::string_view text) {
  size_t n = 0;
  for (size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2)) ++n;
  return n;
}

TEST(SetupText, BothLanguagesCarryTheSameValues) {
  namespace t = setup_text;
  const Bilingual all[] = {
      t::kCheckPackage, t::kCopy, t::kStopHost, t::kSwap, t::kRunValue, t::kRegisterBrowser, t::kStartHost,
      t::kUnregisterBrowser, t::kRemoveRunValue, t::kRemoveProgram, t::kRemoveData, t::kDone, t::kFailed,
      t::kSkippedNothingThere, t::kNoLocalAppData, t::kPackageIncomplete, t::kInstallFromProgramDir,
      t::kCannotWrite, t::kQuitNotRun, t::kHostStillRunning, t::kSwapFailed, t::kNothingChanged, t::kOldCopyLeft,
      t::kRunValueFailed, t::kAppsEntryFailed, t::kRegisterFailed, t::kUnregisterFailed, t::kProgramNotRun, t::kHostEnded, t::kHostNotReady, t::kInstalled,
      t::kInstalledWithFailures, t::kInstallFailed, t::kUninstallFromProgramDir, t::kNotInstalled, t::kNoHostToAsk,
      t::kRemoveFailed, t::kUserEntriesKept, t::kDataKept, t::kUninstalled, t::kUninstalledWithFailures,
      t::kUninstallFailed, t::kUsage, t::kRemoveBrowserKeys, t::kRemoveEntryPoints, t::kKeptForRetry, t::kStranded,
      t::kRestored, t::kUserEntriesInBackup, t::kBackupHoldsUserEntries, t::kGuide, t::kHeldFile, t::kHeldBy,
      t::kHeldFilesMore, t::kCloseBrowser, t::kClosePanelPrograms, t::kCloseHolder, t::kUninstallIncomplete,
      t::kDataRemoved,
  };
  for (const Bilingual& text : all) {
    EXPECT_EQ(slots(text.ko), slots(text.en)) << text.en;
    EXPECT_FALSE(text.ko.empty());
    EXPECT_EQ(text.ko.find('\n'), std::string_view::npos) << text.en;  // the report indents line by line
  }
}

TEST(SetupText, ReportLayout) {
  const FilledText copy = fill(setup_text::kCannotWrite, {"C:\\P\\Lumaro.new", "CopyFileW: disk full"});
  EXPECT_EQ(copy.ko, "설치 폴더에 쓸 수 없습니다: C:\\P\\Lumaro.new (CopyFileW: disk full)");
  EXPECT_EQ(copy.en, "Cannot write to the install folder C:\\P\\Lumaro.new (CopyFileW: disk full)");
  EXPECT_EQ(step_heading(2, 7, fill(setup_text::kNothingChanged, {})),
            "[2/7] 바뀐 것은 없습니다. 이전 설치는 그대로 동작합니다.\n"
            "      Nothing was changed; the previous installation keeps working.\n");
  EXPECT_EQ(step_outcome(setup_text::kFailed), "      -> 실패 / FAILED\n");
  EXPECT_EQ(error_lines(copy), "      오류: " + copy.ko + "\n      Error: " + copy.en + "\n");
}

TEST(SetupText, WhatToCloseForAHeldFile) {
  EXPECT_EQ(&held_file_advice(L"lumaro-host.exe"), &setup_text::kCloseBrowser);  // a browser's relay
  EXPECT_EQ(&held_file_advice(L"LUMARO-HOOK.DLL"), &setup_text::kClosePanelPrograms);
  EXPECT_EQ(&held_file_advice(L"com.lumaro.browser.json"), &setup_text::kCloseBrowser);
  EXPECT_EQ(&held_file_advice(L"user-guide.html"), &setup_text::kCloseHolder);
}

// The messages that send the user somewhere name only what is there then:
// after a removal the installed uninstall.cmd is gone.
TEST(SetupText, DataMessagesNameTheLoginFilesAndAScriptThatExists) {
  for (std::string_view text : {setup_text::kDataKept.ko, setup_text::kDataKept.en}) {
    EXPECT_EQ(text.find("uninstall.cmd"), std::string_view::npos) << text;
    EXPECT_NE(text.find("uninstall-all.cmd"), std::string_view::npos) << text;
    EXPECT_NE(text.find("Claude"), std::string_view::npos) << text;
  }
}

// A program folder in memory: every path (folders and files) in one set,
// with renames and removals that fail on request, the way a file held open
// by another program makes them fail.
class MemoryFolders final : public FolderOps {
 public:
  explicit MemoryFolders(std::set<std::wstring> paths) : paths_(std::move(paths)) {}

  bool exists(const std::wstring& path) override { return paths_.count(path) != 0; }
  std::vector<std::wstring> entries(const std::wstring& dir) override {
    std::vector<std::wstring> names;
    const std::wstring prefix = dir + L"\\";
    for (const std::wstring& p : paths_) {
      if (p.rfind(prefix, 0) == 0 && p.find(L'\\', prefix.size()) == std::wstring::npos) {
        names.push_back(p.substr(prefix.size()));
      }
    }
    return names;
  }
  Result<void> rename(const std::wstring& from, const std::wstring& to) override {
    renames.push_back(from + L" -> " + to);
    if (failing_renames.count(from)) return Error{"MoveFileExW", 5};
    if (!exists(from) || exists(to)) return Error{"MoveFileExW", 183};
    std::set<std::wstring> moved;
    for (const std::wstring& p : paths_) moved.insert(inside(p, from) ? to + p.substr(from.size()) : p);
    paths_ = std::move(moved);
    return {};
  }
  Result<void> remove_tree(const std::wstring& path) override {
    for (const std::wstring& p : paths_) {
      if (inside(p, path) && failing_removals.count(p)) {
        // Everything else goes; the held file and the folders above it stay.
        std::set<std::wstring> left;
        for (const std::wstring& q : paths_) {
          if (!inside(q, path) || failing_removals.count(q) || inside(p, q)) left.insert(q);
        }
        paths_ = std::move(left);
        return Error{"DeleteFileW", 32};
      }
    }
    std::erase_if(paths_, [&](const std::wstring& p) { return inside(p, path); });
    return {};
  }

  const std::set<std::wstring>& paths() const { return paths_; }
  std::set<std::wstring> failing_renames;   // a rename of this path fails
  std::set<std::wstring> failing_removals;  // this file cannot be deleted
  std::vector<std::wstring> renames;

 private:
  static bool inside(const std::wstring& p, const std::wstring& dir) {
    return p == dir || (p.rfind(dir, 0) == 0 && p.size() > dir.size() && p[dir.size()] == L'\\');
  }
  std::set<std::wstring> paths_;
};

const InstallLayout kLayout = install_layout(L"C:\\U");
const std::wstring P = kLayout.program_dir, NEW = kLayout.staging_dir, OLD = kLayout.backup_dir;

std::set<std::wstring> a_version_in(const std::wstring& dir, const std::wstring& marker) {
  return {dir, dir + L"\\x64", dir + L"\\x64\\" + marker, dir + L"\\uninstall.cmd"};
}

std::set<std::wstring> joined_sets(std::initializer_list<std::set<std::wstring>> sets) {
  std::set<std::wstring> all;
  for (const auto& s : sets) all.insert(s.begin(), s.end());
  return all;
}

// An upgrade over an installation where the user keeps a Gemini CLI and a
// notes file beside the hosts. Each row makes other moves fail.
TEST(FolderSwap, EveryRenameThatCanFail) {
  const std::set<std::wstring> user = {P + L"\\gemini", P + L"\\gemini\\gemini.cmd", P + L"\\notes.txt"};
  const std::set<std::wstring> before = joined_sets({a_version_in(P, L"old.exe"), user, a_version_in(NEW, L"new.exe")});
  struct Case {
    const char* what;
    std::set<std::wstring> failing_renames;
    std::set<std::wstring> failing_removals;
    SwapState state;
    std::set<std::wstring> after;
    std::vector<std::wstring> user_kept;
  };
  const std::set<std::wstring> installed_new = joined_sets(
      {a_version_in(P, L"new.exe"), user});
  const Case cases[] = {
      {"all moves work", {}, {}, SwapState::replaced, installed_new, {}},
      {"the old folder cannot move aside", {P}, {}, SwapState::unchanged, before, {}},
      {"the new folder cannot move in: the old one goes back", {NEW}, {}, SwapState::rolled_back, before, {}},
      {"neither the new nor the old can move back", {NEW, OLD}, {}, SwapState::stranded,
       joined_sets({a_version_in(OLD, L"old.exe"), {OLD + L"\\gemini", OLD + L"\\gemini\\gemini.cmd",
                                                    OLD + L"\\notes.txt"}, a_version_in(NEW, L"new.exe")}), {}},
      {"a user's folder cannot move: it stays in the backup, which is kept", {OLD + L"\\gemini"}, {},
       SwapState::replaced_user_kept,
       joined_sets({a_version_in(P, L"new.exe"), {P + L"\\notes.txt", OLD, OLD + L"\\gemini",
                                                  OLD + L"\\gemini\\gemini.cmd"}}),
       {L"gemini"}},
      {"an old package file is held: the backup stays with only it", {}, {OLD + L"\\x64\\old.exe"},
       SwapState::replaced_old_left,
       joined_sets({installed_new, {OLD, OLD + L"\\x64", OLD + L"\\x64\\old.exe"}}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFolders disk(before);
    disk.failing_renames = c.failing_renames;
    disk.failing_removals = c.failing_removals;
    const SwapResult result = swap_program_folder(kLayout, disk);
    EXPECT_EQ(result.state, c.state);
    EXPECT_EQ(disk.paths(), c.after);
    EXPECT_EQ(result.user_kept, c.user_kept);
    if (c.state == SwapState::stranded) {
      EXPECT_EQ(result.rollback_error.call, std::string("MoveFileExW"));
    }
  }
}

TEST(FolderSwap, AFirstInstallHasNothingToMoveAside) {
  MemoryFolders disk(a_version_in(NEW, L"new.exe"));
  EXPECT_EQ(swap_program_folder(kLayout, disk).state, SwapState::replaced);
  EXPECT_EQ(disk.paths(), a_version_in(P, L"new.exe"));
  MemoryFolders held(a_version_in(NEW, L"new.exe"));
  held.failing_renames = {NEW};
  EXPECT_EQ(swap_program_folder(kLayout, held).state, SwapState::unchanged);
}

// The next install after a cut-short one: what is in the way is cleared,
// but nothing of the user's is ever deleted.
TEST(FolderSwap, TidyingBeforeAnInstall) {
  struct Case {
    const char* what;
    std::set<std::wstring> before;
    std::set<std::wstring> failing_renames;
    bool ok;
    bool restored;
    std::set<std::wstring> after;
    std::vector<std::wstring> user_kept;
  };
  const Case cases[] = {
      {"a stranded upgrade: the old version is put back, the half-copied new one goes",
       joined_sets({a_version_in(OLD, L"old.exe"), {OLD + L"\\gemini"}, a_version_in(NEW, L"new.exe")}),
       {}, true, true, joined_sets({a_version_in(P, L"old.exe"), {P + L"\\gemini"}}), {}},
      {"a backup left with a user's entry: it joins the installation, the backup goes",
       joined_sets({a_version_in(P, L"new.exe"), {OLD, OLD + L"\\gemini", OLD + L"\\gemini\\g.cmd"}}),
       {}, true, false, joined_sets({a_version_in(P, L"new.exe"), {P + L"\\gemini", P + L"\\gemini\\g.cmd"}}),
       {}},
      {"the user's entry still cannot move: the backup stays and the install stops",
       joined_sets({a_version_in(P, L"new.exe"), {OLD, OLD + L"\\gemini"}}), {OLD + L"\\gemini"}, false, false,
       joined_sets({a_version_in(P, L"new.exe"), {OLD, OLD + L"\\gemini"}}), {L"gemini"}},
      {"a user's entry of the same name is already installed: kept apart, not overwritten",
       joined_sets({a_version_in(P, L"new.exe"), {P + L"\\notes.txt", OLD, OLD + L"\\notes.txt"}}), {}, false,
       false, joined_sets({a_version_in(P, L"new.exe"), {P + L"\\notes.txt", OLD, OLD + L"\\notes.txt"}}),
       {L"notes.txt"}},
      {"only package leftovers: both go", joined_sets({a_version_in(P, L"new.exe"), a_version_in(OLD, L"old.exe"),
                                                       a_version_in(NEW, L"x.exe")}),
       {}, true, false, a_version_in(P, L"new.exe"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFolders disk(c.before);
    disk.failing_renames = c.failing_renames;
    const TidyResult result = tidy_before_install(kLayout, disk);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.restored, c.restored);
    EXPECT_EQ(disk.paths(), c.after);
    EXPECT_EQ(result.user_kept, c.user_kept);
  }
}

TEST(FolderSwap, TidyingBeforeAnUninstallKeepsTheUsersEntries) {
  MemoryFolders disk(joined_sets({a_version_in(P, L"v.exe"), a_version_in(OLD, L"old.exe"), {OLD + L"\\gemini"},
                                  a_version_in(NEW, L"new.exe")}));
  EXPECT_EQ(tidy_before_uninstall(kLayout, disk), std::vector<std::wstring>{L"gemini"});
  EXPECT_EQ(disk.paths(), joined_sets({a_version_in(P, L"v.exe"), {OLD, OLD + L"\\gemini"}}));
  MemoryFolders plain(joined_sets({a_version_in(P, L"v.exe"), a_version_in(OLD, L"old.exe")}));
  EXPECT_TRUE(tidy_before_uninstall(kLayout, plain).empty());
  EXPECT_EQ(plain.paths(), a_version_in(P, L"v.exe"));
}

}  // namespace
}  // namespace lumaro
