// Notes a job sends about the answer itself rather than for the reader.
//
// A tool may abandon text it has already streamed (Claude Code drops a
// message whose stream broke and asks again). Its panel must then take that
// text back out of the answer it would apply, or the document gets the dead
// text too. The job says so with a hidden note, "§retract:N": the last N
// characters (Unicode code points) of answer text received in this turn are
// no longer part of the answer. N counts the text of "text" events only,
// never the line breaks a panel puts between blocks. A visible note that
// tells the user follows it.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

inline constexpr std::string_view kRetractNotePrefix = "§retract:";
// Shown under the abandoned text, so the user sees why it is not applied.
inline constexpr std::string_view kRetractedNotice = "답이 중간에 끊겨 다시 받는 중입니다. 끊긴 부분은 답에 넣지 않습니다.";

std::string retract_note(size_t characters);
// The count of a "§retract:N" note; nothing for any other text, for a count
// that is not plain decimal digits, or one that does not fit.
std::optional<size_t> parse_retract_note(std::string_view note);

}  // namespace lumaro
