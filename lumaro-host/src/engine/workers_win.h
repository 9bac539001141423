// The Windows host's workers: the AI tools through their own command lines
// (cli/*_win.cpp), Hangul documents through the automation workers of
// lumaro-hwp, and the spreadsheet connector check (connector/).
// Owner: the host's main, for the life of the process. Stateless apart from
// the process-wide caches of the steps it calls; any thread.
#pragma once

#include "engine/workers.h"

namespace lumaro {

class WinWorkers final : public Workers {
 public:
  Result<JobHandle, UserText> start_tool_job(ChatEngine& engine, TurnRequest request) override;
  LoginState probe_login(Provider provider) override;
  nlohmann::json account_status(Provider provider, const std::function<LoginState()>& login_check) override;
  bool start_login(ChatEngine& engine, const LoginStart& start) override;
  Result<void, UserText> logout(Provider provider) override;
  std::vector<UsageEntry> claude_usage() override;
  PanelCheck connector_preflight(const ConnectorTarget& target) override;
  PanelCheck hangul_status(WindowId w, uint32_t pid) override;
  Result<HangulRead, UserText> hangul_read(WindowId w, uint32_t pid) override;
  std::string hangul_apply(const HangulApply& apply) override;
  bool hold_hangul(uint32_t pid) override;
  void release_hangul(uint32_t pid) override;
  std::vector<std::string> codex_turn_notes(const std::string& conversation_id) override;
};

}  // namespace lumaro
