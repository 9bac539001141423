#include "cli/tool_line_cutter.h"

#include "base/utf8.h"

namespace lumaro {
namespace {

std::string_view without_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

bool ToolLineCutter::feed(std::string_view bytes, const LineSink& line) {
  if (broken_) return false;
  if (skipping_) {
    const size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) return true;
    bytes.remove_prefix(lf + 1);
    skipping_ = false;
  }
  pending_.append(bytes);
  size_t start = 0;
  // The held-back part has no LF: the search goes on from its end.
  for (size_t lf, from = scanned_; (lf = pending_.find('\n', from)) != std::string::npos; from = start = lf + 1) {
    const std::string_view text = without_cr(std::string_view(pending_).substr(start, lf - start));
    if (!is_valid_utf8(text)) {
      broken_ = true;
      pending_.clear();
      scanned_ = 0;
      return false;
    }
    line(text);
  }
  pending_.erase(0, start);
  scanned_ = pending_.size();
  if (pending_.size() > max_line_bytes_) {
    pending_.clear();
    scanned_ = 0;
    skipping_ = true;  // the whole line goes, not just its head
  }
  return true;
}

std::optional<std::string_view> ToolLineCutter::rest() const {
  if (broken_ || skipping_ || pending_.empty() || !is_valid_utf8(pending_)) return std::nullopt;
  return without_cr(pending_);
}

}  // namespace lumaro
