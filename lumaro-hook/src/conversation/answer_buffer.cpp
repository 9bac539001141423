#include "conversation/answer_buffer.h"

namespace lumaro::hook {

void AnswerBuffer::add(std::string_view text, bool new_block) {
  if (new_block && !text_.empty()) {
    text_ += '\n';
    block_starts_.push_back(text_.size());
  }
  text_.append(text);
}

void AnswerBuffer::retract(size_t characters) {
  size_t end = text_.size();
  while (characters > 0 && end > 0) {
    if (!block_starts_.empty() && block_starts_.back() == end) {
      block_starts_.pop_back();
      --end;  // the separator, not counted
      continue;
    }
    --end;
    while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
    --characters;
  }
  // A block left empty takes its separator with it.
  if (!block_starts_.empty() && block_starts_.back() == end) {
    block_starts_.pop_back();
    --end;
  }
  text_.resize(end);
}

void AnswerBuffer::clear() {
  text_.clear();
  block_starts_.clear();
}

std::string AnswerBuffer::take() {
  std::string out = std::move(text_);
  clear();
  return out;
}

}  // namespace lumaro::hook
