#include "mock/mock_steps.h"

#include "cli/accounts.h"

namespace lumaro {

std::atomic<bool>& mock_login_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

LoginState mock_login_state(ChatEnv& env) {
  if (!env.mock_login_out()) return LoginState::in;
  return mock_login_flag().load() ? LoginState::in : LoginState::out;
}

bool start_mock_login(ChatEngine& engine, WindowId w, ConnectionId connection, Provider provider) {
  mark_login_started(engine, w, connection, provider);
  const bool started = engine.env().spawn([&engine, w, connection, provider] {
    engine.env().sleep_ms(1500);
    mock_login_flag().exchange(true);
    login_finished(engine, w, connection, provider);
  });
  // Without its thread nothing would ever end the logging_in just announced.
  if (!started) login_finished(engine, w, connection, provider);
  return started;
}

Result<void, UserText> mock_logout() {
  mock_login_flag().exchange(false);
  return {};
}

PanelCheck mock_connector_check(const std::string& display) { return {true, display + " 연결됨 (가짜 점검)"}; }

}  // namespace lumaro
