#include "hwp/hwp_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hwp/hwp_error.h"
#include "log/log.h"

namespace lumaro {
namespace {

TEST(HwpValue, AllowListsAreExactAndGuardTheActionMembers) {
  struct Case {
    std::string member;
    std::vector<Arg> args;
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {"HAction", {}, std::nullopt},
      {"haction", {}, "허용되지 않은 한글 멤버 haction"},
      {"SaveAs", {arg::Str{"x"}}, "허용되지 않은 한글 멤버 SaveAs"},
      {"Run", {arg::Str{"InsertText"}}, std::nullopt},
      {"Run", {arg::Str{"FileSave"}}, "허용되지 않은 한글 동작 Some(Str(\"FileSave\"))"},
      {"Run", {arg::Str{"inserttext"}}, "허용되지 않은 한글 동작 Some(Str(\"inserttext\"))"},
      {"Run", {}, "허용되지 않은 한글 동작 None"},
      {"Execute", {arg::Int{1}}, "허용되지 않은 한글 동작 Some(Int(1))"},
      {"GetDefault", {arg::Str{"TableCreate"}, arg::Obj{3}}, std::nullopt},
      {"GetText", {arg::OutStr{}}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto allowed = check_allowed(c.member, c.args);
    ASSERT_EQ(!allowed.ok(), c.refusal.has_value()) << c.member;
    if (!allowed) {
      EXPECT_EQ(allowed.error().kind, HwpErrorKind::Unsupported);
      EXPECT_EQ(allowed.error().message, *c.refusal);
    }
  }
}

TEST(HwpValue, TruthyAndAsInt) {
  EXPECT_TRUE(truthy(val::Empty{}));
  EXPECT_TRUE(truthy(val::Obj{0}));
  EXPECT_FALSE(truthy(val::Bool{false}));
  EXPECT_FALSE(truthy(val::Int{0}));
  EXPECT_TRUE(truthy(val::Float{-0.5}));
  EXPECT_FALSE(truthy(val::Str{""}));
  EXPECT_EQ(as_int(val::Bool{true}), 1);
  EXPECT_EQ(as_int(val::Float{-2.9}), -2);
  EXPECT_EQ(as_int(val::Float{1e12}), INT32_MAX);
  EXPECT_EQ(as_int(val::Float{-1e12}), INT32_MIN);
  EXPECT_EQ(as_int(val::Float{std::numeric_limits<double>::quiet_NaN()}), 0);
  EXPECT_EQ(as_int(val::Str{"3"}), std::nullopt);
  EXPECT_EQ(as_int(val::Empty{}), std::nullopt);
}

TEST(HwpValue, Utf16RoundTripKeepsSurrogatePairsAndReplacesLoneOnes) {
  const std::string text = "가😀a";
  const std::u16string wide = utf8_to_utf16(text);
  EXPECT_EQ(wide.size(), 4u);
  EXPECT_EQ(wide[1], 0xD83D);
  EXPECT_EQ(utf16_to_utf8(wide), text);
  EXPECT_EQ(utf16_to_utf8(u"a\xD800" u"b\xDC00"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(HwpError, KindsOfHresults) {
  const std::pair<uint32_t, HwpErrorKind> cases[] = {
      {0x800401E3, HwpErrorKind::NotFound},     {0x80040154, HwpErrorKind::NotFound},
      {0x80010001, HwpErrorKind::Busy},         {0x8001010A, HwpErrorKind::Busy},
      {0x80010002, HwpErrorKind::Timeout},      {0x80010005, HwpErrorKind::Timeout},
      {0x80010108, HwpErrorKind::Disconnected}, {0x800706BA, HwpErrorKind::Disconnected},
      {0x800706BF, HwpErrorKind::Disconnected}, {0x8002000E, HwpErrorKind::InvalidArg},
      {0x80020003, HwpErrorKind::Unsupported},  {0x80020006, HwpErrorKind::Unsupported},
      {0x80020009, HwpErrorKind::Hwp},          {0x80004005, HwpErrorKind::Com},
      {0, HwpErrorKind::Com},
  };
  for (auto [hr, kind] : cases) EXPECT_EQ(kind_of_hresult(hr), kind) << std::hex << hr;
}

TEST(HwpError, DisplayAndUserMessages) {
  EXPECT_EQ(display_error({HwpErrorKind::Busy, "m", static_cast<int32_t>(0x80010001)}), "[Busy] m (0x80010001)");
  EXPECT_EQ(display_error({HwpErrorKind::Hwp, "x", std::nullopt}), "[Hwp] x");
#ifndef _WIN32
  (void)take_captured_log_lines();
#endif
  EXPECT_EQ(user_message({HwpErrorKind::InvalidArg, "넣을 글이 비어 있음", std::nullopt}),
            "보낼 내용이 올바르지 않습니다. (넣을 글이 비어 있음)");
#ifndef _WIN32  // the native builds keep logged lines in memory
  EXPECT_EQ(take_captured_log_lines(), std::vector<std::string>{"한글 호출 실패 InvalidArg 넣을 글이 비어 있음"});
#endif
  EXPECT_EQ(user_message({HwpErrorKind::Com, "x", std::nullopt}), "한글이 이 동작을 허용하지 않았습니다.");
  EXPECT_EQ(user_message({HwpErrorKind::NoSelection, "x", std::nullopt}), "선택 영역이 없습니다.");
}

}  // namespace
}  // namespace lumaro
