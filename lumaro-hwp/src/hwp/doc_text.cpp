#include "hwp/doc_text.h"

#include <algorithm>
#include <cmath>

namespace lumaro {

size_t char_count(std::string_view utf8) noexcept {
  size_t n = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

HwpResult<std::string> normalize_insert_text(std::string_view text) {
  if (char_count(text) > kMaxInsertChars) {
    return hwp_error(HwpErrorKind::InvalidArg, "넣을 글이 너무 김(상한 " + std::to_string(kMaxInsertChars) + "자)");
  }
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      out.push_back('\t');
    } else if (c == '\n') {
      out += "\r\n";
    } else if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c < 0x20 || c == 0x7F) {
      continue;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  if (out.empty()) return hwp_error(HwpErrorKind::InvalidArg, "넣을 글이 비어 있음");
  return out;
}

std::vector<int32_t> column_widths(uint32_t n, double width_mm) {
  if (n == 0) return {};
  double t = width_mm;
  if (!std::isnan(t)) t = std::clamp(t, 20.0, 400.0);
  const double units = std::round(t * 7200.0 / 25.4);  // half away from zero
  int32_t total = 0;
  if (std::isnan(units)) {
    total = 0;
  } else if (units >= 2147483647.0) {
    total = INT32_MAX;
  } else if (units <= -2147483648.0) {
    total = INT32_MIN;
  } else {
    total = static_cast<int32_t>(units);
  }
  std::vector<int32_t> widths(n, total / static_cast<int32_t>(n));
  widths.back() += total % static_cast<int32_t>(n);
  return widths;
}

std::string lf_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string assemble_scan(const std::vector<ScanStep>& steps) {
  constexpr size_t kStopBytes = 4000001;
  std::string text;
  for (const ScanStep& step : steps) {
    if (step.state < 2) break;
    if (step.state == 3 && step.piece.empty()) {
      text.push_back('\n');
    } else {
      text += step.piece;
    }
    if (text.size() >= kStopBytes) break;
  }
  return lf_line_ends(text);
}

bool scan_fits_selection(std::string_view text, int32_t start_paragraph, int32_t end_paragraph) noexcept {
  const int64_t allowed = std::max<int64_t>(int64_t{end_paragraph} - start_paragraph, 0);
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const int64_t lines = std::count(text.begin(), text.end(), '\n');
  return lines <= allowed + 1;
}

}  // namespace lumaro
