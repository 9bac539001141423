// The automation gate and the object look-up against the stand-in hwp.exe,
// called from this test's own single-threaded apartment.
#include <gtest/gtest.h>

#include "base/deadline.h"
#include "hwp/com_session_win.h"
#include "hwp/doc_ops.h"
#include "hwp/rot_connect_win.h"
#include "standin_win.h"

namespace lumaro {
namespace {

using nlohmann::json;

class Gate : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(standin_exe().empty()) << "LUMARO_TEST_HWP is not set";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(hwp.start());
    auto connected = connect_session(session, hwp.pid);
    ASSERT_TRUE(connected) << connected.error().message;
  }
  void TearDown() override {
    session.release_all();
    hwp.stop();
    CoUninitialize();
  }
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    const json state = hwp.state();
    for (auto& c : state["calls"]) out.push_back(c.get<std::string>());
    return out;
  }
  StandIn hwp;
  ComSession session;
};

TEST_F(Gate, RefusedCallsNeverReachHangul) {
  struct Case {
    std::string member;
    std::vector<Arg> args;
    std::string message;
  };
  const Case cases[] = {
      {"pagecount", {}, "허용되지 않은 한글 멤버 pagecount"},
      {"TestState", {}, "허용되지 않은 한글 멤버 TestState"},
      {"Run", {arg::Str{"FileSaveAs"}}, "허용되지 않은 한글 동작 Some(Str(\"FileSaveAs\"))"},
      {"Run", {}, "허용되지 않은 한글 동작 None"},
      {"Execute", {arg::Int{3}}, "허용되지 않은 한글 동작 Some(Int(3))"},
  };
  auto action = get_object(session, kRootObject, "HAction");
  ASSERT_TRUE(action);
  for (const auto& c : cases) {
    auto r = session.invoke(c.member == "pagecount" || c.member == "TestState" ? kRootObject : *action,
                            InvokeKind::Method, c.member, c.args);
    ASSERT_FALSE(r) << c.member;
    EXPECT_EQ(r.error().kind, HwpErrorKind::Unsupported);
    EXPECT_EQ(r.error().message, c.message);
  }
  // A deadline already passed stops a call before Hangul sees it.
  session.set_deadline(monotonic_ms());
  auto late = session.invoke(kRootObject, InvokeKind::Get, "Path", {});
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind, HwpErrorKind::Timeout);
  EXPECT_EQ(late.error().message, "호출 시간 제한 초과(남은 단계 중단)");
  session.clear_deadline();
  EXPECT_EQ(calls(), std::vector<std::string>{"HAction 2 0"});
}

TEST_F(Gate, FlagsOfGetsAndTheMethodRetry) {
  ASSERT_TRUE(hwp.setup({{"fail", {{"GetPos", "notfound"}}}, {"clear_calls", true}}));
  auto plain = session.invoke(kRootObject, InvokeKind::Get, "PageCount", {});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->value, Value{val::Int{3}});
  EXPECT_TRUE(session.invoke(kRootObject, InvokeKind::Get, "PageCount", {arg::Int{1}}));
  auto missing = session.invoke(kRootObject, InvokeKind::Method, "GetPos", {arg::OutInt{}, arg::OutInt{}, arg::OutInt{}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, HwpErrorKind::Unsupported);
  EXPECT_EQ(missing.error().message, "GetPos 호출 실패");
  EXPECT_EQ(missing.error().hresult, static_cast<int32_t>(0x80020003));
  EXPECT_EQ(calls(), (std::vector<std::string>{"PageCount 2 0", "PageCount 3 1", "GetPos 1 3", "GetPos 3 3"}));
}

TEST_F(Gate, ExceptionsAndUnsupportedResults) {
  ASSERT_TRUE(hwp.setup({{"fail", {{"Version", "exception0"}, {"Path", "rejected"}, {"PageCount", "date"}}}}));
  auto exception = session.invoke(kRootObject, InvokeKind::Get, "Version", {});
  ASSERT_FALSE(exception);
  EXPECT_EQ(exception.error().kind, HwpErrorKind::Hwp);
  EXPECT_EQ(exception.error().hresult, static_cast<int32_t>(0x80020009));
  EXPECT_EQ(exception.error().message, "Version: 문서 오류 [HwpStandIn]");
  auto rejected = session.invoke(kRootObject, InvokeKind::Get, "Path", {});
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().kind, HwpErrorKind::Busy);
  EXPECT_EQ(rejected.error().hresult, static_cast<int32_t>(0x80010001));
  auto date = session.invoke(kRootObject, InvokeKind::Get, "PageCount", {});
  ASSERT_FALSE(date);
  EXPECT_EQ(date.error().kind, HwpErrorKind::Unsupported);
  EXPECT_EQ(date.error().message, "지원하지 않는 반환 형식 vt=7");

  // A status of such a document keeps what it could read and says what not.
  ASSERT_TRUE(hwp.setup({{"fail", {{"Version", "exception0"}, {"PageCount", "date"}}}}));
  auto status = run_command(session, cmd::Status{});
  ASSERT_TRUE(status);
  const auto& info = std::get<reply::StatusInfo>(*status);
  EXPECT_EQ(info.path, "C:\\docs\\a.hwp");
  EXPECT_EQ(info.page_count, std::nullopt);
  EXPECT_EQ(info.warnings, (std::vector<std::string>{"PageCount: [Unsupported] 지원하지 않는 반환 형식 vt=7",
                                                     "Version: [Hwp] Version: 문서 오류 [HwpStandIn] (0x80020009)"}));
  // A refusal that means "busy" ends the status instead.
  ASSERT_TRUE(hwp.setup({{"fail", {{"IsEmpty", "rejected"}}}}));
  auto busy = run_command(session, cmd::Status{});
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().kind, HwpErrorKind::Busy);
}

TEST_F(Gate, TemporariesAreCappedAndReleased) {
  for (size_t i = 1; i < kMaxObjects; ++i) {
    auto obj = get_object(session, kRootObject, "HAction");
    ASSERT_TRUE(obj) << i;
    ASSERT_EQ(*obj, i);
  }
  auto over = session.invoke(kRootObject, InvokeKind::Get, "HAction", {});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, HwpErrorKind::Com);
  EXPECT_EQ(over.error().message, "임시 개체가 너무 많음");
  EXPECT_EQ(session.object_count(), kMaxObjects);
  session.release_temporaries();
  EXPECT_EQ(session.object_count(), 1u);
  auto again = get_object(session, kRootObject, "HAction");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 1u);
  EXPECT_TRUE(session.invoke(*again, InvokeKind::Method, "Run", {arg::Str{"Cancel"}}));
}

TEST_F(Gate, TextOutsideTheBasicPlaneSurvivesBothWays) {
  ASSERT_TRUE(hwp.setup({{"paragraphs", {""}}, {"caret", {0, 0}}}));
  const std::string text = "𝄞 악보 😀";
  auto inserted = run_command(session, cmd::InsertAtCursor{text});
  ASSERT_TRUE(inserted) << inserted.error().message;
  session.release_temporaries();
  EXPECT_EQ(hwp.state()["blocks"][0]["text"], text);
  ASSERT_TRUE(hwp.setup({{"selection", {0, 0, 0, 9}}}));
  auto read = run_command(session, cmd::ReadSelection{});
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(std::get<reply::SelectionText>(*read).text, text);
}

TEST_F(Gate, TheObjectOfAnotherProcessIsNeverChosen) {
  StandIn other;
  ASSERT_TRUE(other.start(L"other:4242"));
  ComSession second;
  auto mine = connect_session(second, hwp.pid);  // two candidates, one naming this pid
  ASSERT_TRUE(mine);
  second.release_all();
  hwp.stop();
  auto none = connect_session(second, hwp.pid);  // only the other's object is left
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, HwpErrorKind::NotFound);
  EXPECT_EQ(none.error().message, "실행 중인 한글에 붙지 못함. ROT: [NotFound] ROT 에 pid " +
                                      std::to_string(hwp.pid) + " 의 한글 개체가 없음(후보 1개)");
  StandIn plain;
  ASSERT_TRUE(plain.start(L"plain"));
  other.stop();
  auto lone = connect_session(second, 77777);  // a lone entry without a process number
  ASSERT_TRUE(lone);
  EXPECT_TRUE(second.invoke(kRootObject, InvokeKind::Get, "Path", {}));
}

}  // namespace
}  // namespace lumaro
