// The browser relay: a short-lived process per browser port, started by the
// browser with the extension's origin (or by hand with "--native-messaging").
// It reads framed messages from standard input on the calling (main) thread
// and serves the host's pipe on a thread of its own, reconnecting while the
// host is away. Returns the exit code once the browser closes the port.
#pragma once

namespace lumaro {

int run_browser_relay();

}  // namespace lumaro
