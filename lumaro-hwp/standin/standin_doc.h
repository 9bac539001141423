// The stand-in word processor's document: paragraphs, tables anchored as
// their own paragraphs, a caret, a selection, a scan cursor and an undo
// step counter. Only what the automation calls of the host need, nothing
// more. Owner: the stand-in's GUI thread (its single-threaded apartment).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

struct Pos {
  int para = 0;
  int pos = 0;
  bool operator==(const Pos&) const = default;
  auto operator<=>(const Pos&) const = default;
};

struct Table {
  int rows = 0;
  int cols = 0;
  std::vector<std::wstring> cells;  // row by row; a cell's line breaks are LF
  std::vector<int> col_widths;
  int width_value = 0;
  bool treat_as_char = false;
};

struct Block {
  std::wstring text;
  int table = -1;  // index into tables when this paragraph holds a table
};

struct ScanItem {
  int state = 0;
  std::wstring piece;
};

class Document {
 public:
  std::vector<Block> blocks{Block{}};
  std::vector<Table> tables;
  Pos caret;
  std::optional<Pos> anchor;  // the selection runs between anchor and caret
  int table = -1;             // the table the caret is in, or -1
  int cell = 0;
  int undo_steps = 0;
  bool modified = false;

  bool selected() const { return anchor && *anchor != caret; }
  std::pair<Pos, Pos> selection() const;
  std::wstring selected_text(const wchar_t* line_break) const;
  void delete_selection();
  // Text with CR LF between paragraphs; inside a table, into the caret's cell.
  void insert(const std::wstring& text);
  void create_table(int rows, int cols);
  bool right_cell();
  bool close_table();
  bool set_pos(int list, int para, int pos);
  bool empty() const;

  // Scan of the selection (or the whole document).
  void init_scan(bool extra_lines);
  ScanItem next_scan();
  void release_scan() { scan_.clear(), scanning_ = false; }

 private:
  std::vector<ScanItem> scan_;
  size_t scan_at_ = 0;
  bool scanning_ = false;
};

}  // namespace standin
