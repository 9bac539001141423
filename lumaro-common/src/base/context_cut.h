// Where document text sent along with a question is cut. Text that goes to
// an AI tool has its personal identifiers masked first, and the masker only
// knows an identifier when it sees it whole: a cut through "010-1234-5678"
// would let "010-1234-56" out as it is. So a cut never falls inside a run of
// the characters identifiers are made of.
// Pure; any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace lumaro {

// The front of `text` (valid UTF-8) sent when at most `max_bytes` may go:
// `text` itself when it fits, else its longest prefix of at most `max_bytes`
// that ends on a character boundary, not between a CR and its LF, and not
// inside a run of identifier characters that continues past the cut. Such a
// run (ASCII letters and digits, the joiners - . @ _ +, their full-width
// forms, and single spaces between digits as in "010 1234 5678") is dropped
// whole however long it is, so the result may be empty: a partial identifier
// never leaves, and the back-off costs at most one pass over the prefix.
std::string_view identifier_safe_cut(std::string_view text, size_t max_bytes) noexcept;

}  // namespace lumaro
