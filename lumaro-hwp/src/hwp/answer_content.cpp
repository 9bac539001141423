#include "hwp/answer_content.h"

#include <algorithm>

#include "base/code_block.h"
#include "base/utf8.h"
#include "hwp/doc_text.h"

namespace lumaro {
namespace {

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// Builds a new string: gcc 12 warns falsely about an in-place replace.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  size_t start = 0;
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, start)) {
    out.append(s, start, at - start);
    out.append(to);
    start = at + from.size();
  }
  out.append(s, start, std::string::npos);
  s = std::move(out);
}

std::string clean_cell(std::string_view raw) {
  const std::string lf = lf_line_ends(raw);
  const std::string_view trimmed = trim_unicode_space(lf);
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < trimmed.size() && chars < kMaxCellChars;) {
    char32_t c = 0;
    size_t n = decode_utf8(trimmed, i, c);
    if (n == 0) n = 1, c = 0xFFFD;
    i += n;
    if ((c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c <= 0x9F)) continue;
    append_utf8(out, c);
    ++chars;
  }
  return out;
}

}  // namespace

std::optional<std::string> answer_content(std::string_view answer) {
  const std::string_view content = answer_block(answer);
  if (is_blank(content)) return std::nullopt;
  return std::string(content);
}

bool is_separator_row(std::string_view line) {
  std::string_view s = trim_unicode_space(line);
  while (!s.empty() && s.front() == '|') s.remove_prefix(1);
  while (!s.empty() && s.back() == '|') s.remove_suffix(1);
  if (s.empty()) return false;
  for (std::string_view part : split(s, '|')) {
    part = trim_unicode_space(part);
    if (part.empty()) return false;
    if (part.find_first_not_of(":-") != std::string_view::npos) return false;
    if (part.find('-') == std::string_view::npos) return false;
  }
  return true;
}

bool is_table_candidate(std::string_view content) {
  for (std::string_view line : split(content, '\n')) {
    if (line.find('|') != std::string_view::npos && is_separator_row(line)) return true;
  }
  return false;
}

std::vector<std::vector<std::string>> parse_pipe_rows(std::string_view content) {
  const std::string text = lf_line_ends(content);
  std::vector<std::vector<std::string>> rows;
  for (std::string_view line : split(text, '\n')) {
    if (is_blank(line) || is_separator_row(line)) continue;
    std::string_view s = trim_unicode_space(line);
    if (!s.empty() && s.front() == '|') s.remove_prefix(1);
    if (!s.empty() && s.back() == '|') s.remove_suffix(1);
    std::vector<std::string> cells(1);
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '|') {
        cells.back().push_back('|');
        ++i;
      } else if (s[i] == '|') {
        cells.emplace_back();
      } else {
        cells.back().push_back(s[i]);
      }
    }
    for (auto& cell : cells) {
      replace_all(cell, "<br>", "\n");
      replace_all(cell, "<br/>", "\n");
      replace_all(cell, "<br />", "\n");
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

HwpResult<TableData> table_data(const std::vector<std::vector<std::string>>& rows) {
  TableData t;
  t.rows = static_cast<uint32_t>(std::min<size_t>(rows.size(), UINT32_MAX));
  for (const auto& r : rows) t.cols = std::max(t.cols, static_cast<uint32_t>(std::min<size_t>(r.size(), UINT32_MAX)));
  if (t.rows == 0 || t.cols == 0) return hwp_error(HwpErrorKind::InvalidArg, "표 데이터가 비어 있음");
  if (t.rows > kMaxTableRows || t.cols > kMaxTableCols || uint64_t{t.rows} * t.cols > kMaxTableCells) {
    return hwp_error(HwpErrorKind::InvalidArg,
                     "표가 너무 큼(" + std::to_string(t.rows) + "행 " + std::to_string(t.cols) + "열, 상한 " +
                         std::to_string(kMaxTableRows) + "행 " + std::to_string(kMaxTableCols) + "열 " +
                         std::to_string(kMaxTableCells) + "칸)");
  }
  t.cells.reserve(t.rows);
  for (const auto& r : rows) {
    std::vector<std::string> cells;
    cells.reserve(t.cols);
    for (const auto& c : r) cells.push_back(clean_cell(c));
    cells.resize(t.cols);
    t.cells.push_back(std::move(cells));
  }
  return t;
}

uint32_t table_time_limit_ms(uint32_t rows, uint32_t cols) noexcept {
  const uint64_t ms = 3000 + 150 * uint64_t{rows} * cols;
  return static_cast<uint32_t>(std::min<uint64_t>(ms, 60000));
}

}  // namespace lumaro
