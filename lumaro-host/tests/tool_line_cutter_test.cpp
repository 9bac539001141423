#include "cli/tool_line_cutter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumaro {
namespace {

struct Cut {
  std::vector<std::string> lines;
  std::optional<std::string> rest;
  bool readable = true;
};

Cut cut(const std::vector<std::string>& pieces, size_t max_line_bytes = 16) {
  ToolLineCutter cutter(max_line_bytes);
  Cut out;
  for (const auto& piece : pieces) {
    out.readable = cutter.feed(piece, [&](std::string_view line) { out.lines.emplace_back(line); }) && out.readable;
  }
  if (auto rest = cutter.rest()) out.rest = std::string(*rest);
  return out;
}

TEST(ToolLineCutter, LinesAcrossPiecesLimitsAndUnreadableOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
    std::optional<std::string> rest;
    bool readable;
  };
  const Case cases[] = {
      {"pieces", {"ab", "c\r\nd", "e\n", "\n", "f"}, {"abc", "de", ""}, "f", true},
      {"a long line goes whole, the next one stays", {"0123456789", "0123456789", "xx\nok\n"}, {"ok"}, std::nullopt, true},
      {"a long unfinished line is no last line", {"0123456789", "0123456789"}, {}, std::nullopt, true},
      {"not UTF-8 ends it", {"a\n\xff\nb\n"}, {"a"}, std::nullopt, false},
      {"an unreadable last line is dropped", {"a\n\xc3"}, {"a"}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    const Cut got = cut(c.pieces);
    EXPECT_EQ(got.lines, c.lines) << c.name;
    EXPECT_EQ(got.rest, c.rest) << c.name;
    EXPECT_EQ(got.readable, c.readable) << c.name;
  }
}

}  // namespace
}  // namespace lumaro
