// The chat engine's account requests and the login states they change.
#include "engine/chat_engine.h"

#include "cli/accounts.h"
#include "cli/usage_parse.h"
#include "mock/mock_steps.h"

namespace lumaro {

void ChatEngine::on_usage(ConnectionId connection, const UsageRequest& r) {
  // Only the Claude tool reports plan usage.
  if (provider_or_default(r.provider) != Provider::claude) {
    send_event(connection, NoteEvent{r.w, "§usage:[]"});
    return;
  }
  spawn_worker("사용량", [this, w = r.w, connection] {
    send_event(connection, NoteEvent{w, usage_note(workers_.claude_usage())});
  });
}

void ChatEngine::on_login(ConnectionId connection, const LoginRequest& r) {
  // Both starts set logging_in, broadcast and send the started note before
  // the login can end, so a tool that exits at once is never followed by a
  // stale logging_in.
  const Provider p = provider_or_default(r.provider);
  const bool browser = connection_or_empty(connection).exe.starts_with(kBrowserPrefix);
  if (env_.mock_mode()) {
    start_mock_login(*this, r.w, connection, p);
    return;
  }
  workers_.start_login(*this, LoginStart{r.w, connection, p, r.method, browser});
}

void ChatEngine::on_logout(ConnectionId connection, const LogoutRequest& r) {
  const Provider p = provider_or_default(r.provider);
  spawn_worker("로그아웃", [this, w = r.w, connection, p] { logout(connection, w, p); });
}

void ChatEngine::logout(ConnectionId connection, WindowId w, Provider provider) {
  const Result<void, UserText> done = env_.mock_mode() ? mock_logout() : workers_.logout(provider);
  if (!done) {
    send_event(connection, NoteEvent{w, done.error().text});
  } else {
    logout_succeeded(*this, w, connection, provider);
  }
  send_account_note(*this, w, connection, provider);
}

void ChatEngine::on_account(ConnectionId connection, const AccountRequest& r) {
  const Provider p = provider_or_default(r.provider);
  spawn_worker("계정", [this, w = r.w, connection, p] { send_account_note(*this, w, connection, p); });
}

void ChatEngine::start_account_refresh() {
  const auto now = env_.now();
  {
    auto s = lock();
    s->last_account_refresh = now;
    for (auto& state : s->logins) {
      if (state == LoginState::unknown) state = LoginState::checking;
    }
  }
  spawn_worker("계정 확인", [this] { account_refresh(*this); });
}

LoginState ChatEngine::check_login(Provider provider) {
  if (env_.mock_mode()) return mock_login_state(env_);
  return workers_.probe_login(provider);
}

void ChatEngine::set_login_state(Provider provider, LoginState state) {
  lock()->logins[provider] = state;
}

void ChatEngine::set_checked_login_state(Provider provider, LoginState state) {
  auto s = lock();
  if (s->logins[provider] != LoginState::logging_in) s->logins[provider] = state;
}

void ChatEngine::forget_login(Provider provider) {
  const std::string id(provider_id(provider));
  auto s = lock();
  s->logins[provider] = LoginState::out;
  for (auto& [key, session] : s->sessions) session.resume_ids.erase(id);
}

}  // namespace lumaro
