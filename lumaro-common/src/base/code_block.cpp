#include "base/code_block.h"

#include "base/utf8.h"

namespace lumaro {

std::string_view answer_block(std::string_view answer) noexcept {
  constexpr std::string_view kFence = "```";
  const size_t open = answer.find(kFence);
  if (open == std::string_view::npos) return trim_unicode_space(answer);
  const size_t line_end = answer.find('\n', open + kFence.size());
  if (line_end == std::string_view::npos) return trim_unicode_space(answer);
  const size_t start = line_end + 1;
  const size_t close = answer.find(kFence, start);
  if (close == std::string_view::npos) return trim_unicode_space(answer);
  std::string_view block = answer.substr(start, close - start);
  while (!block.empty() && (block.back() == '\r' || block.back() == '\n')) block.remove_suffix(1);
  return block;
}

}  // namespace lumaro
