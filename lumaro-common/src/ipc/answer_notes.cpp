#include "ipc/answer_notes.h"

#include <limits>

namespace lumaro {

std::string retract_note(size_t characters) {
  return std::string(kRetractNotePrefix) + std::to_string(characters);
}

std::optional<size_t> parse_retract_note(std::string_view note) {
  if (note.substr(0, kRetractNotePrefix.size()) != kRetractNotePrefix) return std::nullopt;
  const std::string_view digits = note.substr(kRetractNotePrefix.size());
  if (digits.empty() || digits.size() > 19) return std::nullopt;
  size_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const size_t d = static_cast<size_t>(c - '0');
    if (value > (std::numeric_limits<size_t>::max() - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

}  // namespace lumaro
