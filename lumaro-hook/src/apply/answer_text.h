// What of an answer goes into a plain-text document, and in which form.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumaro::hook {

// Context read from a document is cut to this many UTF-8 bytes.
inline constexpr size_t kContextBytes = 32768;

// The part of `answer` an apply writes: answer_block (base/code_block.h).
std::string extract_code_block(std::string_view answer);

// `text` with every line break as CR LF, the form edit controls expect
// (CR LF pairs count once; a lone CR stays as it is), and without NUL
// characters: an edit control takes inserted text up to the first one.
std::string with_crlf_breaks(std::string_view text);

// What of `text` (valid UTF-8, read from a document) is sent along with a
// question: identifier_safe_cut to `max_bytes` (base/context_cut.h), so that
// no identifier leaves half masked and replacing what was sent cannot leave
// half a line break behind.
std::string_view cut_context(std::string_view text, size_t max_bytes) noexcept;

// How many positions of an edit control `text` (valid UTF-8, read from that
// control) covers: its UTF-16 units, or, when `crlf_counts_once`, its units
// with every CR LF pair counted as one. A rich edit gives its whole text with
// CR LF where it holds a single paragraph mark.
size_t edit_positions(std::string_view text, bool crlf_counts_once) noexcept;

}  // namespace lumaro::hook
