// The Claude plan usage for the browser extension, asked of the Claude tool
// and kept for a minute so repeated requests do not start it again.
#include <windows.h>

#include "base/file_win.h"
#include "log/log.h"
#include "cli/account_tools_win.h"
#include "cli/cli_command.h"
#include "cli/login_plan.h"
#include "cli/tool_env_win.h"
#include "cli/usage_parse.h"
#include "cli/tool_steps_win.h"

namespace lumaro {
namespace {

UsageCache& usage_cache() {
  // Never destroyed: a worker thread may still use it while the process exits.
  static UsageCache& cache = *new UsageCache();
  return cache;
}

}  // namespace

std::vector<UsageEntry> claude_usage() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<UsageEntry> entries;
  if (auto cached = usage_cache().fresh(now)) {
    entries = std::move(*cached);
  } else if (const CliEnvironment env = current_cli_environment(); auto path = find_cli(Provider::claude, env, path_exists)) {
    const ToolOutcome run = run_account_tool(*path, usage_args(), env.home_dir);
    if (!run) {
      log_line(fill_message(kLogUsageFailed, run.error().text));
    } else {
      entries = parse_usage_report(usage_report_text(run));
    }
    // Stored also when empty: a failing tool is not started again for a minute.
    usage_cache().store(std::chrono::steady_clock::now(), entries);
  }
  return entries;
}

}  // namespace lumaro
