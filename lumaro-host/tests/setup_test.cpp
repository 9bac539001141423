#include <gtest/gtest.h>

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
      t::kUninstallFailed, t::kUsage,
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
  EXPECT_EQ(step_heading(2, 7, fill(setup_text::kStopHost, {})),
            "[2/7] 실행 중인 Lumaro 종료 (--quit)\n      Stopping the running Lumaro (--quit)\n");
  EXPECT_EQ(step_outcome(setup_text::kFailed), "      -> 실패 / FAILED\n");
  EXPECT_EQ(error_lines(copy), "      오류: " + copy.ko + "\n      Error: " + copy.en + "\n");
}

}  // namespace
}  // namespace lumaro
