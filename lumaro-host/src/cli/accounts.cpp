// Provider login states as the panels see them.
#include "cli/accounts.h"

#include "cli/account_parse.h"
#include "cli/login_plan.h"
#include "log/log.h"
#include "providers/catalogue.h"

namespace lumaro {
namespace {

constexpr const char* kStateLogNames[] = {"Unknown", "Checking", "Missing", "LoggedOut", "LoggingIn", "LoggedIn"};

}  // namespace

void account_refresh(ChatEngine& engine) {
  for (const Provider p : kAllProviders) {
    const LoginState state = engine.check_login(p);
    log_line("로그인 상태 " + std::string(provider_label(p)) + " " + kStateLogNames[static_cast<int>(state)]);
    engine.set_checked_login_state(p, state);
    engine.broadcast_state();
  }
}

void send_account_note(ChatEngine& engine, WindowId w, ConnectionId connection, Provider provider) {
  const auto description =
      engine.workers().account_status(provider, [&engine, provider] { return engine.check_login(provider); });
  engine.send_event(connection, NoteEvent{w, account_note(description)});
}

void login_finished(ChatEngine& engine, WindowId w, ConnectionId connection, Provider provider) {
  const LoginState state = engine.check_login(provider);
  // Unconditional: this is the one step that ends a logging_in state.
  engine.set_login_state(provider, state);
  log_line(fill_message(kLogLoginFinished, provider_label(provider), kStateLogNames[static_cast<int>(state)]));
  engine.broadcast_state();
  send_account_note(engine, w, connection, provider);
}

void mark_login_started(ChatEngine& engine, WindowId w, ConnectionId connection, Provider provider) {
  engine.set_login_state(provider, LoginState::logging_in);
  engine.broadcast_state();
  engine.send_event(connection, NoteEvent{w, fill_message(kLoginStarted, provider_label(provider))});
}

void logout_succeeded(ChatEngine& engine, WindowId w, ConnectionId connection, Provider provider) {
  engine.forget_login(provider);
  log_line(fill_message(kLogLoggedOut, provider_label(provider)));
  engine.broadcast_state();
  engine.send_event(connection, NoteEvent{w, fill_message(kLoggedOut, provider_label(provider))});
}

}  // namespace lumaro
