#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/environment_win.h"
#include "base/file_win.h"
#include "base/module_win.h"
#include "base/text_win.h"
#include "base/unique_any_win.h"
#include "ipc/window_handle_win.h"

namespace lumaro {
namespace {

// The names in a folder, without "." and "..".
std::vector<std::wstring> names_in(const std::wstring& dir) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW found;
  const UniqueFindHandle find(FindFirstFileW((dir + L"\\*").c_str(), &found));
  if (!find) return out;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") out.push_back(name);
  } while (FindNextFileW(find.get(), &found));
  return out;
}

std::wstring fresh_folder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring dir = std::wstring(temp) + L"lumaro-replace-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                           std::to_wstring(GetTickCount64());
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

bool handle_open(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != FALSE;
}

TEST(Owners, MoveAssignClosesTheOldValueAndResetKeepsTheLastError) {
  UniqueHandle a(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle b(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(a && b);
  const HANDLE old = a.get();
  const HANDLE moved = b.get();
  a = std::move(b);
  EXPECT_FALSE(handle_open(old));
  EXPECT_EQ(a.get(), moved);
  EXPECT_FALSE(b.valid());

  SetLastError(ERROR_FILE_NOT_FOUND);
  a.reset();
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(handle_open(moved));
}

TEST(Owners, EachKindKnowsItsNoResourceValue) {
  WIN32_FIND_DATAW found;
  const UniqueFindHandle none(FindFirstFileW(L"C:\\no-such-folder-here\\*", &found));
  EXPECT_FALSE(none);
  const UniqueFile no_file(CreateFileW(L"C:\\no-such-folder-here\\x", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(no_file);
  EXPECT_EQ(no_file.get(), INVALID_HANDLE_VALUE);

  UniqueModule module(LoadLibraryW(L"version.dll"));
  ASSERT_TRUE(module);
  HMODULE released = module.release();
  EXPECT_FALSE(module);
  EXPECT_TRUE(FreeLibrary(released));
}

TEST(ModuleHelpers, OwnPathAndOptionalExports) {
  const Result<std::wstring> path = module_path();
  ASSERT_TRUE(path.ok());
  ASSERT_GT(path->size(), 4u);
  EXPECT_EQ(path->substr(path->size() - 4), L".exe");

  using TickFn = ULONGLONG(WINAPI*)();
  const auto tick = optional_export<TickFn>(L"kernel32.dll", "GetTickCount64");
  ASSERT_NE(tick, nullptr);
  EXPECT_GT(tick(), 0u);
  EXPECT_EQ(optional_export<TickFn>(L"kernel32.dll", "NoSuchExportAnywhere"), nullptr);
  EXPECT_EQ(optional_export<TickFn>(L"no-such-module.dll", "GetTickCount64"), nullptr);
}

// The entries of an environment block, in order.
std::vector<std::wstring> block_entries(const std::wstring& block) {
  std::vector<std::wstring> out;
  for (size_t at = 0; at < block.size() && block[at] != L'\0'; at = block.find(L'\0', at) + 1) {
    out.push_back(block.substr(at, block.find(L'\0', at) - at));
  }
  return out;
}

// Every value the block gives `name` (compared without case).
std::vector<std::wstring> values_of(const std::vector<std::wstring>& entries, const std::wstring& name) {
  std::vector<std::wstring> out;
  for (const std::wstring& e : entries) {
    if (e.size() > name.size() && e[name.size()] == L'=' && _wcsnicmp(e.c_str(), name.c_str(), name.size()) == 0) {
      out.push_back(e.substr(name.size() + 1));
    }
  }
  return out;
}

TEST(EnvironmentBlock, ChangesReplaceRemoveAndAddEachNameOnce) {
  SetEnvironmentVariableW(L"LUMARO_ENV_KEPT", L"kept");
  SetEnvironmentVariableW(L"LUMARO_ENV_OLD", L"old");
  SetEnvironmentVariableW(L"LUMARO_ENV_GONE", L"gone");
  SetEnvironmentVariableW(L"LUMARO_ENV_LONGER", L"longer");
  struct Case {
    const wchar_t* name;
    std::vector<std::wstring> values;  // what the block gives the name
  };
  const EnvChanges changes = {{L"lumaro_env_old", L"new"},     // another case, one name
                              {L"LUMARO_ENV_GONE", L""},       // removed
                              {L"LUMARO_ENV_NEW", L"first"},   // added ...
                              {L"LUMARO_ENV_NEW", L"second"},  // ... and changed again: the last wins
                              {L"LUMARO_ENV_ADDED_GONE", L"x"},
                              {L"LUMARO_ENV_ADDED_GONE", L""},  // added, then removed
                              {L"LUMARO_ENV_LONG", L"short"}};  // a prefix of another name
  const Case cases[] = {
      {L"LUMARO_ENV_KEPT", {L"kept"}},
      {L"LUMARO_ENV_OLD", {L"new"}},
      {L"LUMARO_ENV_GONE", {}},
      {L"LUMARO_ENV_NEW", {L"second"}},
      {L"LUMARO_ENV_ADDED_GONE", {}},
      {L"LUMARO_ENV_LONG", {L"short"}},
      {L"LUMARO_ENV_LONGER", {L"longer"}},
  };
  const std::wstring block = environment_block(changes);
  ASSERT_GE(block.size(), 2u);
  EXPECT_EQ(block.substr(block.size() - 2), std::wstring(2, L'\0'));
  const std::vector<std::wstring> entries = block_entries(block);
  for (const Case& c : cases) EXPECT_EQ(values_of(entries, c.name), c.values) << to_utf8(c.name);
  // Whatever was not changed is there as it was, the drive entries
  // ("=C:=C:\...") among them.
  const std::wstring before = environment_block({});
  for (const std::wstring& e : block_entries(before)) {
    if (_wcsnicmp(e.c_str(), L"LUMARO_ENV_", 11) == 0) continue;
    EXPECT_NE(std::find(entries.begin(), entries.end(), e), entries.end()) << to_utf8(e);
  }
  for (const wchar_t* name : {L"LUMARO_ENV_KEPT", L"LUMARO_ENV_OLD", L"LUMARO_ENV_GONE", L"LUMARO_ENV_LONGER"}) {
    SetEnvironmentVariableW(name, nullptr);
  }
}

TEST(WindowHandles, RoundTripThroughTheWire) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  EXPECT_EQ(window_handle(window_id(window)), window);
  EXPECT_LE(window_id(window), 0xFFFFFFFFull);
  EXPECT_EQ(hex_window(window), hex_text(window_id(window)));
  DestroyWindow(window);
}

}  // namespace
}  // namespace lumaro

namespace lumaro {
namespace {

TEST(FileReplace, NewContentsTakeThePlaceOfTheOldInOneStepAndLeaveNothingBeside) {
  const std::wstring dir = fresh_folder();
  const std::wstring path = dir + L"\\config.json";
  ASSERT_TRUE(replace_file(path, "first").ok());  // also where there was no file
  ASSERT_TRUE(replace_file(path, "second, longer").ok());
  EXPECT_EQ(read_small_file(path, 1024).value_or("?"), "second, longer");
  EXPECT_EQ(names_in(dir), std::vector<std::wstring>{L"config.json"});
}

TEST(FileReplace, AWriteThatStopsHalfwayLeavesTheOldContents) {
  const std::wstring dir = fresh_folder();
  const std::wstring path = dir + L"\\config.json";
  ASSERT_TRUE(write_whole_file(path, "{\"old\": true}").ok());
  // Half of the new contents reach the disk, then the write fails (as a full
  // disk, or a process killed at this point, would leave it).
  const Result<void> result = replace_file_with(path, [](void* file) -> Result<void> {
    DWORD wrote = 0;
    WriteFile(static_cast<HANDLE>(file), "{\"new\": tr", 11, &wrote, nullptr);
    return Error{"WriteFile", ERROR_DISK_FULL};
  });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), (Error{"WriteFile", ERROR_DISK_FULL}));
  EXPECT_EQ(read_small_file(path, 1024).value_or("?"), "{\"old\": true}");
  EXPECT_EQ(names_in(dir), std::vector<std::wstring>{L"config.json"});

  // A part written by a process that was killed stays beside the file, never
  // in its place, and the next replace is not disturbed by it.
  const std::wstring left_over = path + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-1";
  ASSERT_TRUE(write_whole_file(left_over, "{\"cut").ok());
  ASSERT_TRUE(replace_file(path, "{\"new\": true}").ok());
  EXPECT_EQ(read_small_file(path, 1024).value_or("?"), "{\"new\": true}");
  EXPECT_EQ(read_small_file(left_over, 1024).value_or("?"), "{\"cut");
}

}  // namespace
}  // namespace lumaro
