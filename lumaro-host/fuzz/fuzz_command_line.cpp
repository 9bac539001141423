// Quotes arbitrary argument vectors for the two ways the host starts a tool
// and reads them back the way the child would: a program parsing its command
// line with CommandLineToArgvW's or the C runtime's rules must get exactly the
// arguments back, and a .cmd/.bat script started through cmd.exe must hand on
// exactly the arguments, with no metacharacter ever outside quotes. What the
// encodings cannot carry must be refused, and only that.
//
// Input: byte 0 picks the encoding (bit 0: 0 direct, 1 through cmd.exe); the
// rest is the arguments separated by 0xFF bytes (never part of UTF-8), each
// made valid UTF-8 first, as every argument the host builds is.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/utf8.h"
#include "cli/command_line_quoting.h"
#include "main/command_line.h"
#include "support/cmd_model.h"
#include "support/crt_split.h"

using namespace lumaro;
using testing_support::crt_split;
using testing_support::through_cmd;
using testing_support::widen;

namespace {

constexpr std::string_view kSystemDir = "C:\\Windows\\System32";
constexpr std::string_view kProgram = "C:\\Program Files\\Tool\\tool.exe";
// A folder with a space and a percent pair, as a user's profile can have.
constexpr std::string_view kScript = "C:\\Users\\김 %TEMP%\\npm\\claude.cmd";

void check(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::string> with_program(std::string_view program, const std::vector<std::string>& args) {
  std::vector<std::string> all{std::string(program)};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

bool any_of_chars(const std::vector<std::string>& args, std::string_view chars) {
  for (const std::string& a : args) {
    if (a.find_first_of(chars) != std::string::npos) return true;
  }
  return false;
}

const std::string* error_of(const CommandLineResult& r) { return r ? nullptr : &r.error().text; }

void check_direct(const std::vector<std::string>& args) {
  const std::string line = build_command_line(kProgram, args);
  const CommandLineResult result = prepare_command_line(kProgram, args, kSystemDir);
  if (any_of_chars(args, std::string_view("\0", 1))) {
    check(error_of(result) && *error_of(result) == kArgumentCharacterError);
    return;
  }
  // Lossless for every argument without NUL, under both sets of rules.
  check(split_command_line(widen(line)) == with_program(kProgram, args));
  check(crt_split(line) == with_program(kProgram, args));
  if (utf16_length(line) > kMaxProcessCommandLine) {
    check(error_of(result) && *error_of(result) == kCommandLineTooLongError);
  } else {
    check(result && *result == (ProcessCommandLine{std::string(kProgram), line}));
  }
}

void check_batch(const std::vector<std::string>& args) {
  const CommandLineResult result = prepare_command_line(kScript, args, kSystemDir);
  if (any_of_chars(args, std::string_view("\r\n\0", 3))) {
    check(error_of(result) && *error_of(result) == kArgumentCharacterError);
    return;
  }
  if (const std::string* error = error_of(result)) {
    check(*error == kCommandLineTooLongError);
    return;
  }
  const ProcessCommandLine& started = *result;
  check(started.application == std::string(kSystemDir) + "\\cmd.exe");
  check(utf16_length(started.command_line) <= kMaxCmdCommandLine);
  check(through_cmd(started.command_line) == with_program(kScript, args));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool batch = (data[0] & 1) != 0;
  std::vector<std::string> args;
  if (size > 1) {
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t start = 0;
    for (;;) {
      const size_t end = rest.find('\xFF', start);
      args.push_back(sanitize_utf8(rest.substr(start, end == std::string_view::npos ? end : end - start)));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  if (batch) {
    check_batch(args);
  } else {
    check_direct(args);
  }
  return 0;
}
