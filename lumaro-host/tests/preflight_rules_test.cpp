// The connector preflight's decisions: when nothing is run, which line is the
// tools/list answer, and the panel's status texts.
#include "connector/preflight_rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace lumaro {
namespace {

const ConnectorSpec kSpec{"C:\\apps\\cellwick-cli.exe", {"mcp", "--connect", "127.0.0.1:7979"}, 7979};

TEST(PreflightRules, ProgramMissingFailsExceptInMockMode) {
  const auto none = preflight_without_run(std::nullopt, false, false, "Cellwick", "cellwick-cli.exe");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->ok);
  EXPECT_EQ(none->text, "Cellwick 연결 프로그램 없음 (cellwick-cli.exe)");
  // Mock mode passes a missing program, but runs one that is there.
  const auto mock = preflight_without_run(kSpec, false, true, "Cellwick", "cellwick-cli.exe");
  ASSERT_TRUE(mock);
  EXPECT_TRUE(mock->ok);
  EXPECT_EQ(mock->text, "Cellwick 연결됨 (가짜 점검)");
  EXPECT_FALSE(preflight_without_run(kSpec, true, true, "Cellwick", "cellwick-cli.exe"));
  EXPECT_FALSE(preflight_without_run(kSpec, true, false, "Cellwick", "cellwick-cli.exe"));
}

TEST(PreflightRules, RequestsAreThreeCompactSortedLines) {
  std::string_view rest = kPreflightRequests;
  int lines = 0;
  while (!rest.empty()) {
    const size_t lf = rest.find('\n');
    ASSERT_NE(lf, std::string_view::npos);
    const std::string line(rest.substr(0, lf));
    // nlohmann's objects are sorted maps: a round trip reproduces sorted, compact input.
    EXPECT_EQ(nlohmann::json::parse(line).dump(), line);
    rest.remove_prefix(lf + 1);
    ++lines;
  }
  EXPECT_EQ(lines, 3);
}

TEST(PreflightRules, OnlyTheIntegerId2IsTheAnswer) {
  struct Case {
    std::string line;
    std::optional<ToolsListAnswer> answer;
  };
  const std::string long_message(500, 'e');
  const Case cases[] = {
      {R"({"id":2,"result":{"tools":[{"name":"a"},{"name":"b"},{"name":"c"},{"title":"x"},{"name":5},7]}})",
       ToolsListAnswer{true, 3, ""}},
      {R"({"id":2,"result":{}})", ToolsListAnswer{true, 0, ""}},
      {R"({"id":2,"result":{"tools":{"name":"a"}}})", ToolsListAnswer{true, 0, ""}},
      {R"({"id":2,"result":5})", ToolsListAnswer{true, 0, ""}},
      {R"({"id":2,"result":[{"name":"a"}]})", ToolsListAnswer{true, 0, ""}},
      {R"({"id":2,"result":{"tools":"abc"}})", ToolsListAnswer{true, 0, ""}},
      {R"({"id":2,"error":{"code":-1,"message":"나쁨"}})", ToolsListAnswer{false, 0, "나쁨"}},
      {R"({"id":2,"error":{"code":-1}})", ToolsListAnswer{false, 0, "tools/list 오류"}},
      {R"({"id":2,"error":"plain"})", ToolsListAnswer{false, 0, "tools/list 오류"}},
      {R"({"id":2,"error":{"message":")" + long_message + R"("}})", ToolsListAnswer{false, 0, std::string(400, 'e')}},
      {R"({"id":"2","result":{"tools":[{"name":"a"}]}})", std::nullopt},
      {R"({"id":2.0,"result":{}})", std::nullopt},
      {R"({"id":1,"result":{"serverInfo":{}}})", std::nullopt},
      {R"({"jsonrpc":"2.0","method":"notifications/tools/list_changed"})", std::nullopt},
      {"not json", std::nullopt},
      {"[2]", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = read_tools_list_answer(c.line);
    ASSERT_EQ(got.has_value(), c.answer.has_value()) << c.line;
    if (!got) continue;
    EXPECT_EQ(got->ok, c.answer->ok) << c.line;
    EXPECT_EQ(got->tools, c.answer->tools) << c.line;
    EXPECT_EQ(got->error, c.answer->error) << c.line;
  }
}

TEST(PreflightRules, StatusTexts) {
  EXPECT_EQ(preflight_success_text("Cellwick", 3, 1230), "Cellwick 연결됨 · 도구 3개 · 1.2초");
  EXPECT_EQ(preflight_success_text("Cellwick", 0, 20999), "Cellwick 연결됨 · 도구 0개 · 21.0초");
  EXPECT_EQ(preflight_failure_text("Cellwick", 7979, false, no_answer_error("", true)),
            "Cellwick 연결 실패 · 포트 7979 포트 응답 없음 · 20초 안에 응답이 없습니다");
  EXPECT_EQ(preflight_failure_text("Cellwick", 8123, true, no_answer_error(" \r\n", false)),
            "Cellwick 연결 실패 · 포트 8123 포트 응답 있음 · 앱 연결 프로그램이 응답 없이 끝났습니다");
  // Standard error wins over both, trimmed; the panel shows 80 characters of any error.
  EXPECT_EQ(no_answer_error("\n  connect refused\r\n", true), "connect refused");
  std::string korean;
  for (int i = 0; i < 90; ++i) korean += "가";
  const std::string shown = preflight_failure_text("Cellwick", 1, false, korean);
  EXPECT_EQ(shown, "Cellwick 연결 실패 · 포트 1 포트 응답 없음 · " + korean.substr(0, 80 * 3));
  EXPECT_EQ(first_chars("ab\xff" "cd", 3), "ab\xEF\xBF\xBD");
}

}  // namespace
}  // namespace lumaro
