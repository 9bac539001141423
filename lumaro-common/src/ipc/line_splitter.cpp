#include "ipc/line_splitter.h"

#include "base/utf8.h"

namespace lumaro {

bool LineSplitter::clean_line(std::string_view& raw, bool valid, std::string& fixed) {
  // Replacing bad bytes never touches a trailing CR (it cannot continue a
  // sequence), so the CR may go first.
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  if (!valid && !is_valid_utf8(raw)) {
    fixed = sanitize_utf8(raw);
    raw = fixed;
  }
  return raw.size() <= kMaxLineBytes && !is_blank(raw);
}

bool LineSplitter::valid_utf8(std::string_view bytes) noexcept { return is_valid_utf8(bytes); }

std::vector<std::string> LineSplitter::feed(std::string_view bytes) {
  std::vector<std::string> lines;
  feed(bytes, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace lumaro
