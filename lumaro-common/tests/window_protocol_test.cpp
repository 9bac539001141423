#include "ipc/window_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hex.h"

namespace lumaro {
namespace {

// The names and values other processes match on: a change here is a
// protocol change, not a refactoring.
TEST(WindowProtocol, NamesAndAnswerArePinned) {
  EXPECT_EQ(std::wstring(kAttachMessageName), L"Lumaro.Attach.v1");
  EXPECT_EQ(std::wstring(kQueryMessageName), L"Lumaro.Query.v1");
  EXPECT_EQ(std::wstring(kDetachMessageName), L"Lumaro.Detach.v1");
  EXPECT_EQ(std::wstring(kToggleMessageName), L"Lumaro.Toggle.v1");
  EXPECT_EQ(std::wstring(kPipeMessageName), L"Lumaro.Pipe.v1");
  EXPECT_EQ(std::wstring(kUiMessageName), L"Lumaro.Ui.v1");
  EXPECT_EQ(kAttachedAnswer, 0x5A1D0A11u);
  EXPECT_EQ(std::wstring(kHookLibraryName), L"lumaro-hook.dll");
  EXPECT_EQ(std::string(kHookExportName), "lumaro_getmsg_proc");
}

// Ids are the handle's low 32 bits zero-extended; handles come back
// sign-extended, so a handle with bit 31 set survives the round trip in a
// 64-bit process and both bitnesses send the same id.
TEST(WindowProtocol, WindowIdsAreZeroExtendedAndHandlesSignExtended) {
  struct Case {
    uint64_t handle;
    WindowId id;
    int64_t back;
  };
  const Case cases[] = {
      {0, 0, 0},
      {0x1A2B, 0x1A2B, 0x1A2B},
      {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
      {0xFFFFFFFF80001234ull, 0x80001234u, static_cast<int64_t>(0xFFFFFFFF80001234ull)},
      {0x80001234u, 0x80001234u, static_cast<int64_t>(0xFFFFFFFF80001234ull)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_id_from_handle_value(c.handle), c.id) << std::hex << c.handle;
    EXPECT_EQ(handle_value_from_window_id(c.id), c.back) << std::hex << c.handle;
  }
  // An id from a newer peer with high bits set still names the same window.
  EXPECT_EQ(handle_value_from_window_id(0x1234567800001A2Bull), 0x1A2B);
}

// The native-x86 preset runs these tests as a 32-bit program: a handle is
// then a 32-bit value with any bit 31, and the id's way back through this
// width's intptr_t (as window_handle() takes it) must give the same handle.
TEST(WindowProtocol, HandlesOfThisBuildsWidthSurviveTheRoundTrip) {
  std::vector<uintptr_t> handles = {0x10, 0x1A2B, 0x7FFFFFFF};
  if constexpr (sizeof(uintptr_t) == 4) {
    handles.push_back(static_cast<uintptr_t>(0x80001234u));
    handles.push_back(static_cast<uintptr_t>(0xFFFFFFFEu));
  } else {
    handles.push_back(static_cast<uintptr_t>(0xFFFFFFFF80001234ull));
    handles.push_back(static_cast<uintptr_t>(0xFFFFFFFFFFFFFFFEull));
  }
  for (const uintptr_t handle : handles) {
    const WindowId id = window_id_from_handle_value(handle);
    EXPECT_LE(id, 0xFFFFFFFFu) << std::hex << handle;
    EXPECT_EQ(static_cast<uintptr_t>(static_cast<intptr_t>(handle_value_from_window_id(id))), handle)
        << std::hex << handle;
  }
}

TEST(WindowProtocol, HelloBitsAreThisBuildsPointerWidth) {
#if defined(__x86_64__) || defined(_WIN64) || defined(__aarch64__)
  EXPECT_EQ(kProcessBits, 64u);
#elif defined(__i386__) || defined(_M_IX86)
  EXPECT_EQ(kProcessBits, 32u);
#else
  GTEST_SKIP() << "unknown architecture";
#endif
}

TEST(HexText, LowerCaseWithPrefix) {
  EXPECT_EQ(hex_text(0), "0x0");
  EXPECT_EQ(hex_text(0x1A2B), "0x1a2b");
  EXPECT_EQ(hex_text(0xFFFFFFFFFFFFFFFFull), "0xffffffffffffffff");
}

}  // namespace
}  // namespace lumaro
