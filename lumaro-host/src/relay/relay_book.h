// What a relay remembers about its browser port, so that a host that starts
// (or restarts) later learns about the browser's panels without the
// extension doing anything: the last hello and the open panels, and whether
// the host's pipe is connected now.
//
// Shared by the relay's two threads: the reading thread records each request
// and learns from the same step whether to pass it on; the pipe thread
// announces a new connection. Both happen under one lock, so a request is
// either part of the announcement or passed on after it, never lost between
// the two and never sent twice. The lock is held only for map updates and
// copies.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "ipc/messages.h"

namespace lumaro {

inline constexpr size_t kMaxBrowserPanels = 256;

class RelayBook {
 public:
  // `fallback_hello` is announced while the extension has sent none.
  explicit RelayBook(HelloRequest fallback_hello) : fallback_hello_(std::move(fallback_hello)) {}

  // Records a request on its way to the host (a hello is kept, an open
  // stored under its w unless 256 panels are open already, a close removes
  // its w); true when the pipe is connected and the request is to be passed
  // on, false when the host is not there.
  bool record(const Request& request);

  // The pipe has connected: marks the relay connected and returns what the
  // host must hear first, the hello and one open per panel in ascending w.
  std::vector<Request> announce_connection();

  void mark_disconnected();

  // A close for every open panel in ascending w, when the pipe is connected;
  // nothing otherwise.
  std::vector<Request> closing_requests();

 private:
  struct State {
    std::optional<HelloRequest> hello;
    std::map<WindowId, std::string> panels;  // w to title
    bool connected = false;
  };

  const HelloRequest fallback_hello_;
  Guarded<State> state_;
};

}  // namespace lumaro
