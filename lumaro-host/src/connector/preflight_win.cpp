#include <windows.h>

#include "connector/preflight_win.h"

#include <memory>
#include <optional>
#include <string>

#include "base/deadline.h"
#include "base/file_win.h"
#include "base/mutex.h"
#include "base/text_win.h"
#include "base/thread_win.h"
#include "base/unique_any_win.h"
#include "cli/account_tools_win.h"
#include "cli/child_process_win.h"
#include "connector/port_probe_win.h"

namespace lumaro {
namespace {

constexpr char kCannotStart[] = "앱 연결 프로그램을 실행하지 못했습니다: ";
constexpr size_t kReadChunkBytes = 8192;
constexpr size_t kMaxOutputLineBytes = 4u << 20;  // a long tool list still fits
constexpr size_t kMaxStderrBytes = 65536;

// What the reader threads hand to the preflight. Shared, because a reader
// still blocked on a pipe that a descendant of the connector keeps open
// may outlive the preflight.
struct ReaderShared {
  UniqueHandle answered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  UniqueHandle output_ended{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  Guarded<std::optional<ToolsListAnswer>> answer;
  Guarded<std::string> stderr_text;  // the whole text, stored once the pipe has ended
};

// Reads the connector's output line by line until it ends, and signals the
// first tools/list answer. Lines over 4 MiB are dropped.
void read_output(HANDLE out, ReaderShared& shared) {
  std::string line;
  bool dropping = false;
  bool found = false;
  char buffer[kReadChunkBytes];
  DWORD got = 0;
  while (ReadFile(out, buffer, sizeof buffer, &got, nullptr) && got != 0) {
    std::string_view chunk(buffer, got);
    while (!chunk.empty()) {
      const size_t lf = chunk.find('\n');
      const std::string_view part = chunk.substr(0, lf);
      if (!dropping) {
        line.append(part);
        if (line.size() > kMaxOutputLineBytes) {
          line.clear();
          dropping = true;
        }
      }
      if (lf == std::string_view::npos) break;
      chunk.remove_prefix(lf + 1);
      if (!dropping && !found) {
        if (auto answer = read_tools_list_answer(line)) {
          *shared.answer.lock() = std::move(*answer);
          SetEvent(shared.answered.get());
          found = true;
        }
      }
      line.clear();
      dropping = false;
    }
  }
  SetEvent(shared.output_ended.get());
}

bool is_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void write_requests(HANDLE in) {
  size_t start = 0;
  while (start < kPreflightRequests.size()) {
    const size_t end = kPreflightRequests.find('\n', start) + 1;
    const std::string_view line = kPreflightRequests.substr(start, end - start);
    DWORD wrote = 0;
    if (!WriteFile(in, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr) || wrote != line.size()) return;
    start = end;
  }
}

}  // namespace

PanelCheck run_preflight(const ConnectorTarget& target, const PreflightLimits& limits) {
  const std::optional<ConnectorSpec> connector = build_connector(target.exe, target.row);
  const bool program_exists = connector && is_file(connector->program);
  if (auto settled = preflight_without_run(connector, program_exists, mock_mode_from_env(), target.display,
                                           target.row.connector.program)) {
    return *settled;
  }

  const uint64_t start = monotonic_ms();
  const bool port_answered = loopback_port_answers(connector->port, limits.probe_ms);
  const auto failure = [&](std::string_view error) {
    return PanelCheck{false, preflight_failure_text(target.display, connector->port, port_answered, error)};
  };

  auto shared = std::make_shared<ReaderShared>();
  if (!shared->answered || !shared->output_ended) return failure(kCannotStart + system_error_text(GetLastError()));
  auto prepared = tool_launch(connector->program, connector->args, "");
  if (!prepared) return failure(kCannotStart + prepared.error().text);
  ChildSpec& launch = *prepared;
  launch.stdin_pipe = true;
  launch.own_job = true;  // whatever the connector starts ends with it
  auto started = start_child(launch);
  if (!started) return failure(kCannotStart + system_error_text(started.error().code));
  Child child = std::move(started).value();

  const UniqueHandle output_thread = start_thread([shared, out = std::move(child.stdout_read)] {
    read_output(out.get(), *shared);
  });
  if (!output_thread) SetEvent(shared->output_ended.get());
  const UniqueHandle stderr_thread = start_thread([shared, err = std::move(child.stderr_read)] {
    std::string text = read_all(err.get(), kMaxStderrBytes);
    *shared->stderr_text.lock() = std::move(text);
  });

  write_requests(child.stdin_write.get());
  HANDLE waits[2] = {shared->answered.get(), shared->output_ended.get()};
  const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, limits.answer_ms);
  std::optional<ToolsListAnswer> answer;
  if (woke == WAIT_OBJECT_0) answer = *shared->answer.lock();

  child.stdin_write.reset();
  TerminateProcess(child.process.get(), 1);  // fails harmlessly once it has ended
  child.job.reset();
  WaitForSingleObject(child.process.get(), INFINITE);

  if (answer) {
    if (!answer->ok) return failure(answer->error);
    return PanelCheck{true, preflight_success_text(target.display, answer->tools, monotonic_ms() - start)};
  }
  // The connector has ended, so its standard error reaches its end now; a
  // moment lets the reader store what it got.
  sleep_ms(limits.stderr_grace_ms);
  const std::string stderr_text = *shared->stderr_text.lock();
  return failure(no_answer_error(stderr_text, woke == WAIT_TIMEOUT));
}

}  // namespace lumaro
