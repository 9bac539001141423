#include "relay/relay_book.h"

#include "base/overloaded.h"

namespace lumaro {

bool RelayBook::record(const Request& request) {
  auto state = state_.lock();
  std::visit(Overloaded{
                 [&](const HelloRequest& r) { state->hello = r; },
                 [&](const OpenRequest& r) {
                   if (state->panels.size() < kMaxBrowserPanels) state->panels[r.w] = r.title;
                 },
                 [&](const CloseRequest& r) { state->panels.erase(r.w); },
                 [](const auto&) {},
             },
             request);
  return state->connected;
}

std::vector<Request> RelayBook::announce_connection() {
  auto state = state_.lock();
  state->connected = true;
  std::vector<Request> first;
  first.reserve(1 + state->panels.size());
  first.emplace_back(state->hello.value_or(fallback_hello_));
  for (const auto& [w, title] : state->panels) first.emplace_back(OpenRequest{w, title});
  return first;
}

void RelayBook::mark_disconnected() { state_.lock()->connected = false; }

std::vector<Request> RelayBook::closing_requests() {
  auto state = state_.lock();
  std::vector<Request> closes;
  if (!state->connected) return closes;
  closes.reserve(state->panels.size());
  for (const auto& [w, title] : state->panels) closes.emplace_back(CloseRequest{w});
  return closes;
}

}  // namespace lumaro
