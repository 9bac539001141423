// The decisions of the connector preflight, the check that a spreadsheet
// panel's application connector starts and answers MCP: when no program
// needs to run, what is written to it, which answer counts and what the
// panel's status line says. Pure functions; preflight_win.cpp runs the
// program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "apps/connector.h"
#include "engine/workers.h"

namespace lumaro {

inline constexpr uint32_t kPreflightAnswerMs = 20000;  // after the requests are written
inline constexpr uint32_t kPreflightProbeMs = 500;     // TCP connect to the control port
inline constexpr uint32_t kPreflightStderrGraceMs = 100;
inline constexpr size_t kPreflightErrorChars = 400;    // kept of an error text
inline constexpr size_t kPreflightShownErrorChars = 80;

// The three JSON-RPC messages, one line each, written without waiting.
inline constexpr std::string_view kPreflightRequests =
    "{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"initialize\",\"params\":{\"capabilities\":{},"
    "\"clientInfo\":{\"name\":\"lumaro\",\"version\":\"1\"},\"protocolVersion\":\"2024-11-05\"}}\n"
    "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
    "{\"id\":2,\"jsonrpc\":\"2.0\",\"method\":\"tools/list\",\"params\":{}}\n";

// The outcome that needs no program run: nothing found to start, or (mock
// mode) no program to start. Nothing when the program is to be run.
std::optional<PanelCheck> preflight_without_run(const std::optional<ConnectorSpec>& connector, bool program_exists,
                                                bool mock_mode, const std::string& display,
                                                std::string_view program_name);

// The connector's answer to tools/list.
struct ToolsListAnswer {
  bool ok = false;
  size_t tools = 0;   // elements of /result/tools with a string "name"
  std::string error;  // the error's message (at most 400 characters) when not ok
};

// The answer carried by one line of the connector's output; nothing for a
// line that is not JSON or whose "id" is not the integer 2.
std::optional<ToolsListAnswer> read_tools_list_answer(std::string_view line);

// The first `n` characters of UTF-8 text (invalid bytes replaced first).
std::string first_chars(std::string_view text, size_t n);

// Why there was no answer: the trimmed standard error when there is any,
// else what happened (the deadline passed, or the output ended).
std::string no_answer_error(std::string_view stderr_text, bool deadline_passed);

// "Cellwick 연결됨 · 도구 3개 · 1.2초"
std::string preflight_success_text(const std::string& display, size_t tools, uint64_t elapsed_ms);

// "Cellwick 연결 실패 · 포트 7979 포트 응답 없음 · <first 80 characters of error>"
std::string preflight_failure_text(const std::string& display, uint16_t port, bool port_answered,
                                   std::string_view error);

}  // namespace lumaro
