// "--register-browser" and "--unregister-browser": the manifest beside the
// running executable and the three per-user browser keys. Called once on the
// main thread of a short-lived process; each returns the exit code.
#pragma once

namespace lumaro {

// 0 when the manifest and all three keys were written; 2 when a key failed;
// 1 when the manifest could not be written (then no key is touched).
int register_browser_host();

// Removes the keys and the manifest, ignoring what is not there; always 0.
int unregister_browser_host();

}  // namespace lumaro
