// Standard output towards the browser: whole framed messages, one at a time.
// Shared by the relay's reading thread (its own answers) and pipe thread
// (the host's events); the lock keeps each message's length and bytes
// together and is held only for the write. A browser that stops reading
// holds the writer, which is what the browser's port asks for.
// Owner: the relay run, for the life of the process.
#pragma once

#include <windows.h>

#include <string_view>

#include "base/mutex.h"

namespace lumaro {

class BrowserWriter {
 public:
  explicit BrowserWriter(HANDLE out) noexcept : out_(out) {}

  // Frames and writes one message; a message over 1 MiB is logged and
  // dropped, a failed write is logged.
  void write(std::string_view message);

 private:
  const HANDLE out_;
  Mutex mutex_;
};

}  // namespace lumaro
