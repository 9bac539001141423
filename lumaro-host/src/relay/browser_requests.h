// What the relay makes of a browser message before the host sees it: the
// extension's "hello" becomes the relay's own, a question's context is cut
// to the size a panel may send, as a panel cuts it (identifier_safe_cut), and "apply" (the extension applies answers
// itself) never passes. Pure functions of their input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/messages.h"

namespace lumaro {

inline constexpr size_t kMaxBrowserNameChars = 32;
inline constexpr size_t kMaxRelayedContextBytes = 32768;

// Who the relay is on the pipe: its process id and pointer width.
struct RelayIdentity {
  uint32_t pid = 0;
  uint32_t bits = 0;
};

// ASCII letters, digits, "_" and "-" of `name`, at most 32 of them.
std::string sanitize_browser_name(std::string_view name);

// The relay's hello for a browser of that (unsanitised) name.
HelloRequest relay_hello(const RelayIdentity& me, std::string_view browser_name);

// The request to pass on for one message from the browser, or nothing for a
// message that is not UTF-8, not JSON, not a request, or an "apply".
std::optional<Request> translate_browser_message(std::string_view message, const RelayIdentity& me);

}  // namespace lumaro
