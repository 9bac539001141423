#include "apply/sent_range.h"

#include <string>

#include "apply/answer_text.h"

namespace lumaro::hook {
namespace {

// One character for each position: a rich edit's CR LF becomes its CR.
std::string one_unit_per_mark(std::string_view text, bool crlf_counts_once) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (crlf_counts_once && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

// The byte offset of UTF-16 position `position` in `text`, or npos when it
// lies past the end or inside a surrogate pair.
size_t byte_at(std::string_view text, size_t position) noexcept {
  size_t units = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;
    if (units == position) return i;
    units += byte >= 0xF0 ? 2 : 1;
    if (units > position) return std::string_view::npos;
  }
  return units == position ? text.size() : std::string_view::npos;
}

}  // namespace

std::optional<EditRange> locate_sent_text(std::string_view current, std::string_view sent, size_t sent_start,
                                          bool crlf_counts_once) {
  const std::string now = one_unit_per_mark(current, crlf_counts_once);
  const std::string wanted = one_unit_per_mark(sent, crlf_counts_once);
  const size_t length = edit_positions(wanted, false);
  const size_t at = byte_at(now, sent_start);
  if (at != std::string::npos && now.compare(at, wanted.size(), wanted) == 0) {
    return EditRange{sent_start, sent_start + length};
  }
  if (wanted.empty()) return std::nullopt;
  const size_t found = now.find(wanted);
  if (found == std::string::npos || now.find(wanted, found + 1) != std::string::npos) return std::nullopt;
  const size_t start = edit_positions(std::string_view(now).substr(0, found), false);
  return EditRange{start, start + length};
}

}  // namespace lumaro::hook
