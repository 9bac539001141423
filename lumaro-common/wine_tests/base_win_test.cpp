#include <winsock2.h>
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
#include "base/unique_com_win.h"
#include "base/unique_socket_win.h"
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

TEST(Owners, PutReleasesTheOldValueBeforeTheCallWritesANewOne) {
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  const HANDLE old = event.get();
  HANDLE* slot = event.put();
  EXPECT_FALSE(handle_open(old));
  EXPECT_EQ(*slot, nullptr);
  *slot = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_TRUE(event);
  EXPECT_TRUE(handle_open(event.get()));
}

// Each GDI kind is deleted with the call that kind needs, once, by the owner
// that holds it last.
template <typename Owner>
void expect_deleted_by_the_last_owner(typename Owner::type made, const char* kind) {
  SCOPED_TRACE(kind);
  ASSERT_NE(made, nullptr);
  Owner first(made);
  Owner second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_NE(GetObjectType(made), 0u) << "the move deleted it";
  second.reset();
  EXPECT_EQ(GetObjectType(made), 0u) << "still there after its owner let go";
}

TEST(GdiOwners, EachKindIsDeletedByTheOwnerThatHoldsItLast) {
  expect_deleted_by_the_last_owner<UniqueFont>(
      CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, L"Tahoma"),
      "font");
  expect_deleted_by_the_last_owner<UniqueBrush>(CreateSolidBrush(RGB(1, 2, 3)), "brush");
  expect_deleted_by_the_last_owner<UniquePen>(CreatePen(PS_SOLID, 1, RGB(1, 2, 3)), "pen");
  expect_deleted_by_the_last_owner<UniqueBitmap>(CreateBitmap(2, 2, 1, 32, nullptr), "bitmap");
  expect_deleted_by_the_last_owner<UniqueRegion>(CreateRectRgn(0, 0, 4, 4), "region");
  expect_deleted_by_the_last_owner<UniqueMemoryDC>(CreateCompatibleDC(nullptr), "memory DC");
}

TEST(GdiOwners, SelectedObjectPutsBackWhatItReplacedInnermostFirst) {
  const UniqueMemoryDC dc(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  const UniqueBrush outer(CreateSolidBrush(RGB(10, 20, 30)));
  const UniqueBrush inner(CreateSolidBrush(RGB(40, 50, 60)));
  const UniqueBitmap bitmap(CreateBitmap(2, 2, 1, 32, nullptr));
  ASSERT_TRUE(outer && inner && bitmap);
  const HGDIOBJ stock_brush = GetCurrentObject(dc.get(), OBJ_BRUSH);
  const HGDIOBJ stock_bitmap = GetCurrentObject(dc.get(), OBJ_BITMAP);
  {
    const SelectedObject selected_bitmap(dc.get(), bitmap.get());
    const SelectedObject selected_outer(dc.get(), outer.get());
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), bitmap.get());
    {
      const SelectedObject selected_inner(dc.get(), inner.get());
      EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), inner.get());
      const SelectedObject nothing(dc.get(), nullptr);  // a font that could not be made
      EXPECT_FALSE(nothing);
      EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), inner.get());
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), outer.get());
  }
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), stock_brush);
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), stock_bitmap);
}

// An object whose reference count the test reads back.
class CountedObject final : public IUnknown {
 public:
  ULONG references = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = iid == IID_IUnknown ? this : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
};

TEST(ComOwners, AVariantReleasesWhatItHoldsOnceWhereverItWasMoved) {
  CountedObject object;
  UniqueVariant first;
  V_VT(first.get()) = VT_UNKNOWN;
  V_UNKNOWN(first.get()) = &object;  // the variant holds the one reference
  UniqueVariant second(std::move(first));
  EXPECT_EQ(V_VT(first.get()), VT_EMPTY);
  first.reset();
  EXPECT_EQ(object.references, 1u);

  UniqueVariant third;
  third = std::move(second);
  EXPECT_EQ(object.references, 1u);
  third.reset();
  EXPECT_EQ(object.references, 0u);
  EXPECT_EQ(V_VT(third.get()), VT_EMPTY);

  // release() hands the reference to the caller.
  object.references = 1;
  V_VT(third.get()) = VT_UNKNOWN;
  V_UNKNOWN(third.get()) = &object;
  VARIANT taken = third.release();
  third.reset();
  EXPECT_EQ(object.references, 1u);
  VariantClear(&taken);
  EXPECT_EQ(object.references, 0u);

  // The same in a COM pointer taken from the variant's object.
  object.references = 1;
  {
    ComPtr<IUnknown> held(&object);
    const ComPtr<IUnknown> copy = held;
    EXPECT_EQ(object.references, 3u);
  }
  EXPECT_EQ(object.references, 1u);
}

TEST(SocketOwner, ClosesTheSocketAndKnowsInvalidSocket) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  {
    const UniqueSocket none;
    EXPECT_EQ(none.get(), INVALID_SOCKET);
    UniqueSocket probe(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    ASSERT_TRUE(probe);
    const SOCKET raw = probe.get();
    int type = 0;
    int size = sizeof type;
    ASSERT_EQ(getsockopt(raw, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size), 0);
    probe.reset();
    EXPECT_NE(getsockopt(raw, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size), 0);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  }
  WSACleanup();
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
