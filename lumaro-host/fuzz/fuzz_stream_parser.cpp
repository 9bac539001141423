// Feeds arbitrary output lines to the parser of one of the four AI tools and
// checks what the parser promises whatever a tool prints:
// - a line that is not valid UTF-8 ends the reading: it and every later line
//   produce nothing;
// - every text it hands on is valid UTF-8 (the panel and the protocol need it);
// - a tool call's argument summary is one line of at most kToolArgsChars
//   characters;
// - the kept plain-text output stops growing at kOtherOutputLimit (plus the
//   line that crosses it);
// - finish() ends with exactly one finished item, and a turn with no error
//   has an answer: output seen before, or text items from finish() (the
//   fallback answer, or text held back for a result that never came);
// - the standard error tail is at most kStderrTailChars characters.
//
// Input: byte 0 picks the tool (modulo 4, in CliKind order: '0' Claude Code,
// '1' Codex, '2' Gemini CLI, '3' Agy); the rest up to the first NUL byte is
// the standard output, cut into lines as the job's reader cuts it; what
// follows the NUL is the standard error text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/utf8.h"
#include "cli/stream_parser.h"
#include "cli/tool_render.h"

using namespace lumaro;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

size_t characters(std::string_view utf8) {
  size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void check_text(const std::optional<std::string>& s) {
  if (s) check(is_valid_utf8(*s));
}

void check_item(const StreamItem& item) {
  if (const auto* t = std::get_if<TextItem>(&item)) {
    check(is_valid_utf8(t->text));
  } else if (const auto* tool = std::get_if<ToolItem>(&item)) {
    check(is_valid_utf8(tool->name));
    check(is_valid_utf8(tool->args));
    check(characters(tool->args) <= kToolArgsChars);
    check(tool->args.find_first_of("\r\n") == std::string::npos);
  } else if (const auto* note = std::get_if<NoteItem>(&item)) {
    check(is_valid_utf8(note->text));
  } else {
    std::abort();  // only finish() ends a job
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto kind = static_cast<CliKind>(data[0] % 4);
  std::string_view out(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string_view err;
  if (const size_t nul = out.find('\0'); nul != std::string_view::npos) {
    err = out.substr(nul + 1);
    out = out.substr(0, nul);
  }

  StreamParser parser(kind, "high", std::nullopt);
  for (const StreamItem& item : parser.start()) check_item(item);

  std::vector<StreamItem> items;
  size_t longest_line = 0;
  while (!out.empty()) {
    const size_t lf = out.find('\n');
    std::string_view line = out.substr(0, lf);
    out = lf == std::string_view::npos ? std::string_view() : out.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > longest_line) longest_line = line.size();

    const bool ended_before = parser.reading_ended();
    items.clear();
    parser.feed_line(line, items);
    if (ended_before || !is_valid_utf8(line)) {
      check(items.empty());
      check(parser.reading_ended());
    } else {
      check(!parser.reading_ended());
    }
    for (const StreamItem& item : items) check_item(item);
    check(parser.other_output().size() <= kOtherOutputLimit + longest_line + 1);
    check_text(parser.conversation_id());
    check_text(parser.last_error());
  }

  const bool answered = parser.produced_output();
  const std::vector<StreamItem> last = parser.finish(err);
  check(!last.empty());
  for (size_t i = 0; i + 1 < last.size(); ++i) check_item(last[i]);
  const auto* finished = std::get_if<FinishedItem>(&last.back());
  check(finished != nullptr);
  check_text(finished->conversation_id);
  check_text(finished->error);
  if (!finished->error) {
    bool texts_before = last.size() >= 2;
    for (size_t i = 0; i + 1 < last.size(); ++i) {
      texts_before = texts_before && std::holds_alternative<TextItem>(last[i]);
    }
    check(answered || texts_before);
  }

  const std::string tail = stderr_tail(err);
  check(is_valid_utf8(tail));
  check(characters(tail) <= kStderrTailChars);
  return 0;
}
