// Text rules of the document operations that need no Hangul: what an insert
// may carry, how scanned pieces become text, how wide table columns are.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hwp/hwp_error.h"

namespace lumaro {

constexpr size_t kMaxInsertChars = 200000;

// Code points of valid UTF-8.
size_t char_count(std::string_view utf8) noexcept;

// Line ends as CR LF, other control characters but TAB dropped; refuses a
// text over 200000 characters or one left empty.
HwpResult<std::string> normalize_insert_text(std::string_view text);

// HWPUNIT widths of n columns sharing `width_mm` (clamped to 20..400); the
// last column takes the remainder.
std::vector<int32_t> column_widths(uint32_t n, double width_mm);

// CR LF and lone CR as LF.
std::string lf_line_ends(std::string_view text);

// One GetText step of a scan: its state and piece.
struct ScanStep {
  int32_t state = 0;
  std::string piece;
};

// The text of a scan's steps, in order, bounded to 4000001 bytes.
std::string assemble_scan(const std::vector<ScanStep>& steps);

// Whether a scan's text has no more lines than the selected paragraphs allow
// (a scan that ran past the selection gives more).
bool scan_fits_selection(std::string_view text, int32_t start_paragraph, int32_t end_paragraph) noexcept;

}  // namespace lumaro
