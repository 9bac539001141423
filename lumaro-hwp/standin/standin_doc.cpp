#include "standin_doc.h"

#include <algorithm>
#include <tuple>

namespace standin {

std::pair<Pos, Pos> Document::selection() const {
  if (!anchor) return {caret, caret};
  return {std::min(*anchor, caret), std::max(*anchor, caret)};
}

std::wstring Document::selected_text(const wchar_t* line_break) const {
  auto [s, e] = selection();
  std::wstring out;
  for (int p = s.para; p <= e.para && p < static_cast<int>(blocks.size()); ++p) {
    const std::wstring& t = blocks[p].text;
    const int from = p == s.para ? s.pos : 0;
    const int to = p == e.para ? e.pos : static_cast<int>(t.size());
    if (from < to) out += t.substr(from, to - from);
    if (p != e.para) out += line_break;
  }
  return out;
}

void Document::delete_selection() {
  if (!selected()) {
    anchor.reset();
    return;
  }
  auto [s, e] = selection();
  blocks[s.para].text = blocks[s.para].text.substr(0, s.pos) + blocks[e.para].text.substr(e.pos);
  blocks.erase(blocks.begin() + s.para + 1, blocks.begin() + e.para + 1);
  caret = s;
  anchor.reset();
}

void Document::insert(const std::wstring& text) {
  if (table >= 0) {
    std::wstring& c = tables[table].cells[cell];
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
      c.push_back(text[i] == L'\r' ? L'\n' : text[i]);
    }
    return;
  }
  delete_selection();
  std::vector<std::wstring> lines{L""};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
      lines.emplace_back();
      ++i;
    } else {
      lines.back().push_back(text[i]);
    }
  }
  Block& here = blocks[caret.para];
  const std::wstring tail = here.text.substr(caret.pos);
  here.text = here.text.substr(0, caret.pos) + lines[0];
  for (size_t i = 1; i < lines.size(); ++i) {
    blocks.insert(blocks.begin() + caret.para + static_cast<int>(i), Block{lines[i], -1});
  }
  caret.para += static_cast<int>(lines.size()) - 1;
  caret.pos = static_cast<int>(blocks[caret.para].text.size());
  blocks[caret.para].text += tail;
}

void Document::create_table(int rows, int cols) {
  delete_selection();
  Table t;
  t.rows = rows;
  t.cols = cols;
  t.cells.assign(static_cast<size_t>(rows) * cols, L"");
  tables.push_back(std::move(t));
  Block& here = blocks[caret.para];
  const std::wstring tail = here.text.substr(caret.pos);
  here.text.resize(caret.pos);
  blocks.insert(blocks.begin() + caret.para + 1, Block{L"", static_cast<int>(tables.size()) - 1});
  blocks.insert(blocks.begin() + caret.para + 2, Block{tail, -1});
  caret = {caret.para + 1, 0};
  table = static_cast<int>(tables.size()) - 1;
  cell = 0;
}

bool Document::right_cell() {
  if (table < 0) return false;
  const Table& t = tables[table];
  if (cell + 1 >= t.rows * t.cols) return false;
  ++cell;
  return true;
}

bool Document::close_table() {
  if (table < 0) return false;
  table = -1;
  caret = {caret.para + 1, 0};
  return true;
}

bool Document::set_pos(int list, int para, int pos) {
  if (list != 0 || para < 0 || para >= static_cast<int>(blocks.size())) return false;
  if (pos < 0 || pos > static_cast<int>(blocks[para].text.size())) return false;
  table = -1;
  anchor.reset();
  caret = {para, pos};
  return true;
}

bool Document::empty() const {
  return tables.empty() && std::all_of(blocks.begin(), blocks.end(), [](const Block& b) { return b.text.empty(); });
}

void Document::init_scan(bool extra_lines) {
  scan_.clear();
  scan_at_ = 0;
  scanning_ = true;
  Pos s{0, 0}, e{static_cast<int>(blocks.size()) - 1, static_cast<int>(blocks.back().text.size())};
  if (selected()) std::tie(s, e) = selection();
  for (int p = s.para; p <= e.para; ++p) {
    const Block& b = blocks[p];
    if (b.table >= 0) {
      const Table& t = tables[b.table];
      for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.cols; ++c) scan_.push_back({4, t.cells[r * t.cols + c]});
        scan_.push_back({3, L""});
      }
    } else {
      const int from = p == s.para ? s.pos : 0;
      const int to = p == e.para ? e.pos : static_cast<int>(b.text.size());
      // Long paragraphs come in pieces, as a word processor's scan does.
      for (int at = from; at < to; at += 8192) scan_.push_back({2, b.text.substr(at, std::min(8192, to - at))});
    }
    if (p != e.para) scan_.push_back({3, L""});
  }
  if (extra_lines) {
    for (int i = 0; i < 3; ++i) scan_.push_back({3, L""}), scan_.push_back({2, L"extra"});
  }
}

ScanItem Document::next_scan() {
  if (!scanning_) return {0, L""};
  if (scan_at_ >= scan_.size()) return {1, L""};
  return scan_[scan_at_++];
}

}  // namespace standin
