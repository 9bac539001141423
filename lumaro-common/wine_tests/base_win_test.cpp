#include <windows.h>

#include <gtest/gtest.h>

#include "base/module_win.h"
#include "base/unique_any_win.h"
#include "ipc/window_handle_win.h"

namespace lumaro {
namespace {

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
