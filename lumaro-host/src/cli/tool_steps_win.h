// The Windows work behind the engine's workers (WinWorkers), one function per
// step; each runs the provider's own tool, with the private profile folders
// build_cli_command gives it. Threads and contracts as for the Workers method
// of the same purpose (engine/workers.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/usage_parse.h"
#include "engine/workers.h"

namespace lumaro {

// provider_runner_win.cpp
Result<JobHandle, UserText> start_cli_job(ChatEngine& engine, TurnRequest request);

// accounts_win.cpp
LoginState probe_login_state(Provider provider);
nlohmann::json account_status(Provider provider, const std::function<LoginState()>& login_check);

// login_win.cpp
bool start_login(ChatEngine& engine, const LoginStart& start);
Result<void, UserText> run_logout(Provider provider);

// usage_win.cpp: kept for a minute, so repeated requests do not start the
// tool again.
std::vector<UsageEntry> claude_usage();

// codex_notes_win.cpp
std::vector<std::string> codex_turn_notes(const std::string& conversation_id);

}  // namespace lumaro
