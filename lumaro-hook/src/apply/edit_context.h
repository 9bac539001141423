// What the panel read from an application's edit control with a question,
// kept with its answer so that applying it later writes over the same range:
// the range that was sent, never text the answer was not made from.
// A plain value; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace lumaro::hook {

enum class ContextSource : uint8_t { selection = 0, whole_document = 1, none = 2 };

struct EditContext {
  // UTF-8, at most kContextBytes: what was sent, and what an apply writes
  // over once it finds it again in the control.
  std::string text;
  uint64_t edit = 0;  // the edit control's handle value
  uint32_t selection_start = 0;  // UTF-16 positions, start <= end
  uint32_t selection_end = 0;
  ContextSource source = ContextSource::none;
  // `text` is only the front of the document or selection (it was too long).
  bool cut = false;
};

}  // namespace lumaro::hook
