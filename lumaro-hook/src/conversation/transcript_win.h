// The transcript: a rich edit control that only grows, written in six fixed
// styles. Appending never waits on anything; once the text reaches
// kTranscriptLimit characters its older half is dropped, so a long session
// cannot grow the panel's memory without end.
// GUI thread of the panel only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

#include "conversation/conversation.h"

namespace lumaro::hook {

inline constexpr size_t kTranscriptLimit = 400001;
// The control's own text limit (EM_EXLIMITTEXT), set when it is created. A
// rich edit is limited to 32767 characters unless told otherwise, and on
// Windows an insertion past its limit is cut short (Wine lets it through),
// so the transcript would stop showing answers long before kTranscriptLimit;
// the halving above is the bound meant to act.
inline constexpr LPARAM kTranscriptControlLimit = 0x7FFFFFFE;

struct AppendResult {
  size_t start = 0;  // character positions of the inserted text
  size_t end = 0;
  size_t trimmed = 0;  // characters dropped from the front first (0 if none)
};

// Appends `text` in `style`; a new block starts a paragraph with the style's
// paragraph format. Line breaks become paragraph breaks. A missing control
// appends nothing.
AppendResult append_styled(HWND transcript, std::string_view text, Style style, bool new_block);

}  // namespace lumaro::hook
