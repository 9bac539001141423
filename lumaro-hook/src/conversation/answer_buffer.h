// The answer being received, as the text an apply link will write: blocks
// joined by LF. The host may take back the tail of what it streamed (a tool
// that abandoned a broken stream); then the buffer drops that many
// characters of text and the separators between the dropped blocks.
// Owned by one panel's conversation; its GUI thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::hook {

class AnswerBuffer {
 public:
  void add(std::string_view text, bool new_block);
  // Drops the last `characters` code points of received text, together with
  // the separator before every block emptied that way.
  void retract(size_t characters);
  void clear();
  const std::string& text() const noexcept { return text_; }
  // The text, leaving the buffer empty.
  std::string take();

 private:
  std::string text_;
  // Byte offset of each block after the first; an LF sits just before it.
  std::vector<size_t> block_starts_;
};

}  // namespace lumaro::hook
