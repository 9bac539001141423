#include "engine/workers_win.h"

#include "cli/tool_steps_win.h"
#include "hwp/hangul_client_win.h"
#include "connector/preflight_win.h"
#include "log/log.h"

namespace lumaro {

Result<JobHandle, UserText> WinWorkers::start_tool_job(ChatEngine& engine, TurnRequest request) {
  return start_cli_job(engine, std::move(request));
}

LoginState WinWorkers::probe_login(Provider provider) { return probe_login_state(provider); }

nlohmann::json WinWorkers::account_status(Provider provider, const std::function<LoginState()>& login_check) {
  return lumaro::account_status(provider, login_check);
}

bool WinWorkers::start_login(ChatEngine& engine, const LoginStart& start) { return lumaro::start_login(engine, start); }

Result<void, UserText> WinWorkers::logout(Provider provider) { return run_logout(provider); }

std::vector<UsageEntry> WinWorkers::claude_usage() { return lumaro::claude_usage(); }

PanelCheck WinWorkers::connector_preflight(const ConnectorTarget& target) { return run_preflight(target); }

PanelCheck WinWorkers::hangul_status(WindowId, uint32_t pid) {
  StatusOutcome status = hangul_status_for(pid);
  return {status.ok, std::move(status.text)};
}

Result<HangulRead, UserText> WinWorkers::hangul_read(WindowId, uint32_t pid) {
  auto read = hangul_read_for(pid);
  if (!read) return std::move(read).error();
  ReadOutcome& document = *read;
  return HangulRead{std::move(document.context), std::move(document.snapshot), document.selection,
                    std::move(document.note), document.cut_after, document.fingerprint};
}

std::string WinWorkers::hangul_apply(const HangulApply& apply) {
  return hangul_apply_for(apply.pid, apply.text, apply.reads);
}

bool WinWorkers::hold_hangul(uint32_t pid) { return hold_hangul_client(pid); }

void WinWorkers::release_hangul(uint32_t pid) { release_hangul_client(pid); }

std::vector<std::string> WinWorkers::codex_turn_notes(const std::string& conversation_id) {
  return lumaro::codex_turn_notes(conversation_id);
}

}  // namespace lumaro
