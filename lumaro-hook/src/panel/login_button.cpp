#include "panel/login_button.h"

namespace lumaro::hook {

LoginButtonLook login_button_look(LoginState state, std::string_view name) {
  const std::string who(name);
  switch (state) {
    case LoginState::out:
      return {true, true, who + " 로그인"};
    case LoginState::missing:
      return {true, false, who + " 연결 프로그램 없음"};
    case LoginState::logging_in:
      return {true, false, who + " 로그인 진행 중 (브라우저 확인)"};
    case LoginState::unknown:
    case LoginState::checking:
    case LoginState::in:
      break;
  }
  return {};
}

LoginButtonLook login_button_look(std::span<const ProviderEntry> providers, std::string_view current_provider) {
  for (const ProviderEntry& entry : providers) {
    if (entry.key == current_provider) return login_button_look(entry.login, entry.name);
  }
  return {};
}

}  // namespace lumaro::hook
