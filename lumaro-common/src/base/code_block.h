// What of an AI answer goes into a document. Answers usually wrap the text to
// paste in a fenced block between explanations; the panel's edit-control
// apply and the Hangul apply take the same part of the same answer.
// Pure; any thread.
#pragma once

#include <string_view>

namespace lumaro {

// The first complete fenced block of `answer` (valid UTF-8): from the line
// after an opening "```" (the rest of that line names the language) to the
// next "```", without the CR and LF before the closing mark; the block's
// other white space is its own (indentation) and stays. Without a complete
// block, the whole answer trimmed of Unicode white space: answers in Korean
// may begin or end with an ideographic or no-break space, which a reader
// does not see and would not want pasted. A view into `answer`.
std::string_view answer_block(std::string_view answer) noexcept;

}  // namespace lumaro
