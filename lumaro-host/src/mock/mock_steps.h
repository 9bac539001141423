// The mock's answers to the steps that need a real tool or application
// outside mock mode (LUMARO_MOCK): the login switch, login, logout and the
// connector check. The engine asks these instead of its workers whenever
// mock mode is on, on every platform, so the whole chain runs without any AI
// tool; the connector check is the preflight's, which runs a connector that
// is there even in mock mode. Any thread; the login flag is process-wide.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "engine/chat_engine.h"

namespace lumaro {

// Set by a finished mock login, cleared by a mock logout.
std::atomic<bool>& mock_login_flag();

// Logged in, unless LUMARO_MOCK_LOGIN is "out": then the login flag decides.
LoginState mock_login_state(ChatEnv& env);

// The mock login: started at once, finished 1.5 s later with the login flag
// set. False when its thread could not be started (it is finished at once).
bool start_mock_login(ChatEngine& engine, WindowId w, ConnectionId connection, Provider provider);

// Clears the login flag; always succeeds (nothing to report).
Result<void, UserText> mock_logout();

// The connector check in mock mode when there is no connector program: it passes.
PanelCheck mock_connector_check(const std::string& display);

}  // namespace lumaro
