// The four AI command-line tools the host drives, and the outcome of running
// one of them to its end (account checks, logout, usage).
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace lumaro {

enum class CliKind { ClaudeCode, Codex, GeminiCli, Agy };

// A tool run to its end with its output captured.
struct ToolRun {
  uint32_t exit_code = 0;
  std::string out;         // standard output bytes
  std::string err;         // standard error bytes
  bool timed_out = false;  // ended by us when past its time limit
};

// A tool run, or why its process could not be created: the system's error
// text, or the refusal of its command line.
using ToolOutcome = Result<ToolRun, UserText>;

}  // namespace lumaro
