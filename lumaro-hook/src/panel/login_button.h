// What the login button shows for the current provider's login state: hidden,
// or a text and whether it can be pressed. Pure; any thread. Texts are UTF-8.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ipc/messages.h"

namespace lumaro::hook {

struct LoginButtonLook {
  bool visible = false;
  bool enabled = false;
  std::string text;  // empty when hidden
  bool operator==(const LoginButtonLook&) const = default;
};

// For the provider named `name` in the given state.
LoginButtonLook login_button_look(LoginState state, std::string_view name);

// For the entry of `providers` whose key is `current_provider`; hidden when
// there is none.
LoginButtonLook login_button_look(std::span<const ProviderEntry> providers, std::string_view current_provider);

}  // namespace lumaro::hook
