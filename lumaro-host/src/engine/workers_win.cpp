#include "engine/workers_win.h"

#include "base/hex.h"
#include "cli/tool_steps_win.h"
#include "connector/preflight_win.h"
#include "log/log.h"

namespace lumaro {

std::variant<JobHandle, std::string> WinWorkers::start_tool_job(ChatEngine& engine, TurnRequest request) {
  return start_cli_job(engine, std::move(request));
}

LoginState WinWorkers::probe_login(Provider provider) { return probe_login_state(provider); }

nlohmann::json WinWorkers::account_status(Provider provider, const std::function<LoginState()>& login_check) {
  return lumaro::account_status(provider, login_check);
}

bool WinWorkers::start_login(ChatEngine& engine, const LoginStart& start) { return lumaro::start_login(engine, start); }

std::optional<std::string> WinWorkers::logout(Provider provider) { return run_logout(provider); }

std::vector<UsageEntry> WinWorkers::claude_usage() { return lumaro::claude_usage(); }

PanelCheck WinWorkers::connector_preflight(const ConnectorTarget& target) { return run_preflight(target); }

PanelCheck WinWorkers::hangul_status(WindowId, uint32_t) { return {false, "한글 문서 연결은 아직 지원되지 않습니다"}; }

std::variant<HangulRead, std::string> WinWorkers::hangul_read(WindowId w, uint32_t) {
  log_line("한글 읽기 미지원 창 " + hex_text(w));
  return std::string("한글 문서 읽기는 아직 지원되지 않습니다.");
}

std::string WinWorkers::hangul_apply(const HangulApply&) { return "한글 문서 적용은 아직 지원되지 않습니다."; }

void WinWorkers::release_hangul(uint32_t) {}

std::vector<std::string> WinWorkers::codex_turn_notes(const std::string& conversation_id) {
  return lumaro::codex_turn_notes(conversation_id);
}

}  // namespace lumaro
