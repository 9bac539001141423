// Reading the user's text out of, and writing an answer into, the edit
// control of an application the host cannot reach into (Notepad and the
// like). Everything goes through the control's own messages, so an applied
// answer is one ordinary edit that the application's undo takes back.
//
// Called on the panel's GUI thread, which is the target window's thread:
// the messages to its own controls are plain calls, never a wait on another
// process.
#pragma once

#include <windows.h>

#include <string_view>

#include "apply/edit_context.h"

namespace lumaro::hook {

// The largest visible edit or rich edit inside `target` (any depth), or null.
HWND find_edit(HWND target) noexcept;

// The selection of the target's edit control, or its whole text when nothing
// is selected, cut to kContextBytes (then marked cut); source none when it
// has no edit control.
EditContext read_context(HWND target);

// `changed`: the text the answer was made from is no longer in the control
// (edited), or moved and now stands at more than one place; nothing written.
enum class ApplyOutcome : uint8_t { applied, no_edit, changed };

// Writes the answer's text to paste (its first fenced block, else the whole
// answer trimmed) over the text the question sent: the whole text or the
// selection as it was then, or, when that was cut, only its front. It goes
// where that text stands now (locate_sent_text): in place, or moved by text
// typed above it. A context without source is looked up again now. Logs
// "문서에 적용 {}자" when done.
ApplyOutcome apply_answer(HWND target, const EditContext& asked, std::string_view answer);

}  // namespace lumaro::hook
