// Turning a model's answer into what goes into a Hangul document: the part
// inside a code fence, and pipe tables as table data. Pure functions; any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hwp/hwp_error.h"

namespace lumaro {

constexpr uint32_t kMaxTableRows = 200;
constexpr uint32_t kMaxTableCols = 30;
constexpr uint32_t kMaxTableCells = 2000;
constexpr size_t kMaxCellChars = 4000;

// The text to apply: answer_block (base/code_block.h). Nothing when that is
// blank.
std::optional<std::string> answer_content(std::string_view answer);

// A pipe table's separator line, such as |---|:---:|.
bool is_separator_row(std::string_view line);

// Whether some line holds "|" and is a separator row.
bool is_table_candidate(std::string_view content);

// Every non-blank line that is not a separator, split into raw cells.
std::vector<std::vector<std::string>> parse_pipe_rows(std::string_view content);

struct TableData {
  uint32_t rows = 0;
  uint32_t cols = 0;
  std::vector<std::vector<std::string>> cells;  // rows lists of exactly cols texts
};

// Cleaned, padded cells within the table limits.
HwpResult<TableData> table_data(const std::vector<std::vector<std::string>>& rows);

// A table's command time limit: 3000 ms + 150 ms a cell, at most 60000 ms.
uint32_t table_time_limit_ms(uint32_t rows, uint32_t cols) noexcept;

}  // namespace lumaro
