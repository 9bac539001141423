#include "connector/preflight_rules.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "ipc/codec.h"
#include "mock/mock_steps.h"

namespace lumaro {

std::optional<PanelCheck> preflight_without_run(const std::optional<ConnectorSpec>& connector, bool program_exists,
                                                bool mock_mode, const std::string& display,
                                                std::string_view program_name) {
  if (!connector) return PanelCheck{false, display + " 연결 프로그램 없음 (" + std::string(program_name) + ")"};
  if (mock_mode && !program_exists) return mock_connector_check(display);
  return std::nullopt;
}

std::optional<ToolsListAnswer> read_tools_list_answer(std::string_view line) {
  if (!json_depth_within(line, kMaxJsonDepth)) return std::nullopt;
  const auto j = nlohmann::json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return std::nullopt;
  const auto id = j.find("id");
  // Only the number 2: a string "2" or 2.0 is some other message.
  if (id == j.end() || !id->is_number_integer() || id->get<int64_t>() != 2) return std::nullopt;

  ToolsListAnswer answer;
  if (const auto error = j.find("error"); error != j.end()) {
    const auto message = error->is_object() ? error->find("message") : error->end();
    const bool has_text = error->is_object() && message != error->end() && message->is_string();
    answer.error = first_chars(has_text ? message->get_ref<const std::string&>() : "tools/list 오류",
                               kPreflightErrorChars);
    return answer;
  }
  answer.ok = true;
  static const nlohmann::json::json_pointer tools_at("/result/tools");
  if (j.contains(tools_at) && j.at(tools_at).is_array()) {
    for (const auto& tool : j.at(tools_at)) {
      if (!tool.is_object()) continue;
      const auto name = tool.find("name");
      if (name != tool.end() && name->is_string()) ++answer.tools;
    }
  }
  return answer;
}

std::string first_chars(std::string_view text, size_t n) {
  const std::string clean = sanitize_utf8(text);
  size_t at = 0;
  for (size_t taken = 0; at < clean.size() && taken < n; ++taken) {
    char32_t c = 0;
    at += decode_utf8(clean, at, c);
  }
  return clean.substr(0, at);
}

std::string no_answer_error(std::string_view stderr_text, bool deadline_passed) {
  const std::string clean = sanitize_utf8(stderr_text);
  const std::string_view trimmed = trim_unicode_space(clean);
  if (!trimmed.empty()) return first_chars(trimmed, kPreflightErrorChars);
  return deadline_passed ? "20초 안에 응답이 없습니다" : "앱 연결 프로그램이 응답 없이 끝났습니다";
}

std::string preflight_success_text(const std::string& display, size_t tools, uint64_t elapsed_ms) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(elapsed_ms) / 1000.0);
  return display + " 연결됨 · 도구 " + std::to_string(tools) + "개 · " + seconds + "초";
}

std::string preflight_failure_text(const std::string& display, uint16_t port, bool port_answered,
                                   std::string_view error) {
  return display + " 연결 실패 · 포트 " + std::to_string(port) + " " +
         (port_answered ? "포트 응답 있음" : "포트 응답 없음") + " · " + first_chars(error, kPreflightShownErrorChars);
}

}  // namespace lumaro
