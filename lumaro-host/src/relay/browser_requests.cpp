#include "relay/browser_requests.h"

#include <nlohmann/json.hpp>

#include "base/context_cut.h"
#include "base/utf8.h"
#include "ipc/codec.h"

namespace lumaro {

std::string sanitize_browser_name(std::string_view name) {
  std::string kept;
  for (const char c : name) {
    if (kept.size() == kMaxBrowserNameChars) break;
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '-';
    if (allowed) kept.push_back(c);
  }
  return kept;
}

HelloRequest relay_hello(const RelayIdentity& me, std::string_view browser_name) {
  return HelloRequest{me.pid, me.bits, "browser:" + sanitize_browser_name(browser_name)};
}

std::optional<Request> translate_browser_message(std::string_view message, const RelayIdentity& me) {
  if (!is_valid_utf8(message)) return std::nullopt;
  std::optional<Request> request = decode_request(message);
  if (!request) return std::nullopt;
  if (std::holds_alternative<HelloRequest>(*request)) {
    // The extension's own pid and exe mean nothing to the host; only its
    // browser name is kept. Hellos are rare, so the second parse costs little.
    const auto j = nlohmann::json::parse(message.begin(), message.end(), nullptr, false);
    const auto browser = j.find("browser");
    const bool named = browser != j.end() && browser->is_string();
    return relay_hello(me, named ? browser->get_ref<const std::string&>() : std::string("browser"));
  }
  if (std::holds_alternative<ApplyRequest>(*request)) return std::nullopt;
  if (auto* send = std::get_if<SendRequest>(&*request)) {
    send->context.resize(identifier_safe_cut(send->context, kMaxRelayedContextBytes).size());
  }
  return request;
}

}  // namespace lumaro
