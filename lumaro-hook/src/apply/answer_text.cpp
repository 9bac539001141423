#include "apply/answer_text.h"

#include "base/code_block.h"
#include "base/context_cut.h"

namespace lumaro::hook {

std::string extract_code_block(std::string_view answer) { return std::string(answer_block(answer)); }

std::string with_crlf_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') continue;  // the control would take nothing after it
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // its LF writes the pair
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string_view cut_context(std::string_view text, size_t max_bytes) noexcept {
  return identifier_safe_cut(text, max_bytes);
}

size_t edit_positions(std::string_view text, bool crlf_counts_once) noexcept {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;
    n += byte >= 0xF0 ? 2 : 1;  // four-byte sequences are surrogate pairs
    if (crlf_counts_once && byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return n;
}

}  // namespace lumaro::hook
