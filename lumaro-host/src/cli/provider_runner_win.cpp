// Starting a provider's AI tool for a turn: find it, write the files it
// needs, build a command line that no argument can escape, start it hidden
// with pipes and hand it to the job threads. Every temporary file of a turn
// that fails before its tool starts is deleted here.
#include <windows.h>

#include <atomic>
#include <mutex>

#include "base/file_win.h"
#include "base/mutex.h"
#include "base/filetime_win.h"
#include "base/path_text.h"
#include "base/text_win.h"
#include "paths/user_paths.h"
#include "log/log.h"
#include "providers/catalogue.h"
#include "cli/account_tools_win.h"
#include "cli/cli_args.h"
#include "cli/cli_command.h"
#include "cli/login_plan.h"
#include "cli/tool_env_win.h"
#include "cli/turn_job_win.h"
#include "cli/tool_steps_win.h"

namespace lumaro {
namespace {

// Guards the read-change-write of agy's MCP server list, a file in the home
// folder that every agy turn with a connector rewrites: turns at once must
// not read a list another turn is still writing, nor lose each other's entry.
// Never destroyed: turns may still start while the process exits.
Mutex& agy_config_lock() {
  static Mutex& lock = *new Mutex();
  return lock;
}

Result<void, UserText> write_turn_file(const TurnFile& file) {
  const std::wstring path = to_wide(file.path);
  if (file.create_parent) {
    if (const auto parent = parent_of(std::wstring_view(path))) create_directories(*parent);
  }
  // A file that outlives the turn (a tool's own configuration) is replaced in
  // one step, so a host killed midway leaves it whole; a turn's own files
  // are new names nobody else reads yet.
  const Result<void> written = file.temporary ? write_whole_file(path, file.contents) : replace_file(path, file.contents);
  if (!written) return UserText{system_error_text(written.error().code)};
  return {};
}

void delete_temporary(const std::vector<TurnFile>& files) {
  for (const auto& f : files) {
    if (f.temporary) DeleteFileW(to_wide(f.path).c_str());
  }
}

ExistingFile read_existing(const std::string& path) {
  const std::wstring wide = to_wide(path);
  if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
  auto text = read_small_file(wide, 16u << 20);
  if (!text) return {ExistingFile::State::unreadable, {}};
  return {ExistingFile::State::read, std::move(*text)};
}

}  // namespace

Result<JobHandle, UserText> start_cli_job(ChatEngine& engine, TurnRequest request) {
  const Provider p = request.reply.provider;
  const CliEnvironment env = current_cli_environment();
  const auto path = find_cli(p, env, path_exists);
  if (!path) return UserText{fill_message(kToolNotInstalled, provider_product_name(p))};
  const CliKind kind = cli_kind(p, *path);

  TurnInputs inputs;
  inputs.host_pid = GetCurrentProcessId();
  inputs.now_ms = unix_ms_from_filetime(system_time_now());
  static std::atomic<uint64_t> turns{0};
  inputs.turn_number = ++turns;
  inputs.temp_dir = system_temp_dir();
  inputs.home_dir = env.home_dir;
  // Read, merged and written under one lock (only agy turns with a
  // connector take it; it is held for a small file's read and write).
  std::unique_lock<Mutex> config_lock(agy_config_lock(), std::defer_lock);
  if (kind == CliKind::Agy && request.connector) {
    config_lock.lock();
    inputs.agy_mcp_config = read_existing(agy_mcp_config_path(env.home_dir));
  }

  auto planned = build_turn_invocation(kind, request, inputs);
  if (!planned) return std::move(planned).error();
  TurnInvocation invocation = std::move(planned).value();
  if (auto written = write_turn_files(invocation, write_turn_file); !written) {
    delete_temporary(invocation.files);
    return written.error();
  }
  if (config_lock.owns_lock()) config_lock.unlock();

  const std::string work_dir = tool_work_dir(data_dir_utf8());
  create_directories(to_wide(work_dir));  // a failure shows as the start's own
  auto prepared = tool_launch(*path, invocation.args, work_dir);
  if (!prepared) {
    delete_temporary(invocation.files);
    return UserText{std::string(provider_label(p)) + " 를 실행하지 못했습니다: " + prepared.error().text};
  }
  ChildSpec launch = std::move(prepared).value();
  for (const auto& [name, value] : invocation.env) launch.env.emplace_back(to_wide(name), to_wide(value));
  launch.stdin_pipe = invocation.stdin_text.has_value();
  launch.own_job = true;

  auto started = start_child(launch);
  if (!started) {
    delete_temporary(invocation.files);
    log_line("도구 시작 실패 " + started.error().text());
    return UserText{std::string(provider_label(p)) + " 를 실행하지 못했습니다: " + system_error_text(started.error().code)};
  }

  TurnJob job;
  job.reply = request.reply;
  job.kind = kind;
  job.effort = invocation.effort;
  job.resume_id = request.resume_id;
  for (const auto& f : invocation.files) {
    if (f.temporary) job.temp_files.push_back(to_wide(f.path));
  }
  job.stdin_text = std::move(invocation.stdin_text);
  return launch_turn_job(engine, std::move(job), std::move(started).value());
}

}  // namespace lumaro
