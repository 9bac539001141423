// The transcript: a rich edit control that only grows, written in six fixed
// styles. Appending never waits on anything; once the text reaches
// kTranscriptLimit characters its older half is dropped, so a long session
// cannot grow the panel's memory without end. Everything the panel does to
// the control's window is here: setting it up, writing it, drawing what was
// written, and finding where a character is on the screen.
// GUI thread of the panel only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

#include "base/unique_any_win.h"
#include "conversation/conversation.h"

namespace lumaro::hook {

inline constexpr size_t kTranscriptLimit = 400001;
// The control's own text limit (EM_EXLIMITTEXT), set when it is created. A
// rich edit is limited to 32767 characters unless told otherwise, and on
// Windows an insertion past its limit is cut short (Wine lets it through),
// so the transcript would stop showing answers long before kTranscriptLimit;
// the halving above is the bound meant to act.
inline constexpr LPARAM kTranscriptControlLimit = 0x7FFFFFFE;

// After the control is created: background, link notifications, no
// automatic links, its own limit and the default character format.
void set_up_transcript(HWND transcript) noexcept;

struct AppendResult {
  size_t start = 0;  // character positions of the inserted text
  size_t end = 0;
  size_t trimmed = 0;  // characters dropped from the front first (0 if none)
};

// Appends `text` in `style`; a new block starts a paragraph with the style's
// paragraph format. Line breaks become paragraph breaks. A missing control
// appends nothing. The view ends at the transcript's end.
AppendResult append_styled(HWND transcript, std::string_view text, Style style, bool new_block);

// Writes that are drawn together. While one lives the control lays the text
// out without drawing it; when the outermost one ends, what changed is drawn
// once, before it returns: the lines from the first change down, all of the
// text when it scrolled, and the scroll bar only when it looks different.
// Left to itself the control draws after every insertion, its scroll bar
// included whether it changed or not, and under Wine drawing that bar costs
// several milliseconds each time: most of what showing a streamed piece
// cost. Scopes nest (the outermost draws); append_styled holds one of its own.
class TranscriptUpdate {
 public:
  explicit TranscriptUpdate(HWND transcript) noexcept;
  ~TranscriptUpdate();
  TranscriptUpdate(const TranscriptUpdate&) = delete;
  TranscriptUpdate& operator=(const TranscriptUpdate&) = delete;

 private:
  friend AppendResult append_styled(HWND, std::string_view, Style, bool);
  // Text from `position` on is about to change; `everything` when all of it
  // may move (the front is dropped).
  void changing(LONG position, bool everything) noexcept;

  TranscriptUpdate* outer_ = nullptr;  // the scope that draws, when not this one
  HWND transcript_ = nullptr;          // set while this scope is the one that draws
  SCROLLINFO scroll_{};                // the scroll position and range before
  SCROLLBARINFO bar_{};                // the scroll bar as it was drawn
  RECT client_{};                      // the control's size before
  UniqueRegion pending_;               // what waited to be drawn when drawing stopped
  LONG changed_top_ = -1;              // client y from which the text changed, -1: nothing yet
  bool everything_ = false;            // all of the text must be drawn again
  bool frame_waiting_ = false;         // the scroll bar may be waiting to be drawn as well
};

// Screen position of the character at `position`, as the control now lays
// it out (the log line that lets a tester, or a user's report, find a link).
POINT transcript_screen_point(HWND transcript, size_t position);

}  // namespace lumaro::hook
