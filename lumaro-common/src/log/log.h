// The process's diagnostic log: one call, log_line, from any thread.
//
// Each deliverable owns one writer. The host's writer drops lines until
// start-up calls start_host_log(); the hook's writer fixes its file name on
// its first line. Every line opens, appends to and closes the file, so no
// handle outlives a call. Logging never reports its own failures.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/mutex.h"
#include "log/log_format.h"

namespace lumaro {

// Defined by each deliverable (and test program): LogRole::host or ::hook.
extern const LogRole kProcessLogRole;

void log_line(std::string_view text);

#ifndef _WIN32
// Native builds keep logged lines in memory; this returns and clears them.
std::vector<std::string> take_captured_log_lines();
#else
// Host start-up, in this order: prune_logs(), then start_host_log().
void prune_logs();
void start_host_log();

// One writer with its own file; log_line() uses the process's writer.
class LogWriter {
 public:
  // The process's own writer, whose role is kProcessLogRole. Constant
  // initialisation lets it live at namespace scope without a static guard.
  constexpr LogWriter() noexcept = default;
  constexpr explicit LogWriter(LogRole role) noexcept : role_(role) {}
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  void set_path(std::wstring path);
  void write(std::string_view text);

 private:
  void append(const std::wstring& path, std::string_view text) REQUIRES(mutex_);
  LogRole role() const noexcept { return role_.value_or(kProcessLogRole); }

  const std::optional<LogRole> role_{};  // none: the process's role
  Mutex mutex_;  // held for the whole append, so lines never interleave
  // None until set or fixed by the first line. (An empty optional, unlike
  // an empty string, is a constant initialiser for every compiler we use.)
  std::optional<std::wstring> path_ GUARDED_BY(mutex_);
};
#endif

}  // namespace lumaro
