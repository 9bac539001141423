// Where the text an answer was made from stands in an edit control when the
// answer is applied. Positions recorded at the question go stale when the
// user types above them, or applies an older answer after later edits; then
// they would overwrite text the answer was not made from.
// Pure; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace lumaro::hook {

// Control positions [start, end).
struct EditRange {
  size_t start = 0;
  size_t end = 0;
};

// Where `sent` (the UTF-8 text sent with the question) stands in `current`
// (the control's whole text now, as its window text gives it): at
// `sent_start`, the position it was read from, when it is still there;
// else at the one place `current` holds it, when it moved (text typed above
// it). Nothing when it is gone, or moved and found at more than one place:
// the nearest occurrence may be another copy that shifted past it, and
// writing over the wrong one is worse than asking again.
// With `crlf_counts_once` (a rich edit) a CR LF of either text is one
// paragraph mark, one position; else positions are UTF-16 units.
std::optional<EditRange> locate_sent_text(std::string_view current, std::string_view sent, size_t sent_start,
                                          bool crlf_counts_once);

}  // namespace lumaro::hook
