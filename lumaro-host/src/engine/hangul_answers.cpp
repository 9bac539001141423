#include "engine/hangul_answers.h"

#include <algorithm>

namespace lumaro {

void HangulAnswers::start(uint64_t turn, DocumentRead read) {
  receiving_ = Receiving{turn, std::move(read), {}, false};
}

void HangulAnswers::add_text(uint64_t turn, std::string_view text) {
  if (!receiving_ || receiving_->turn != turn || receiving_->too_long) return;
  if (receiving_->text.size() + text.size() > kMaxTrackedAnswerBytes) {
    receiving_->too_long = true;
    receiving_->text.clear();
    receiving_->text.shrink_to_fit();
    return;
  }
  receiving_->text.append(text);
}

void HangulAnswers::retract(uint64_t turn, size_t characters) {
  if (!receiving_ || receiving_->turn != turn) return;
  std::string& text = receiving_->text;
  size_t end = text.size();
  for (; characters > 0 && end > 0; --characters) {
    --end;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  }
  text.resize(end);
}

void HangulAnswers::finish(uint64_t turn, bool offered) {
  if (!receiving_ || receiving_->turn != turn) return;
  Receiving done = std::move(*receiving_);
  receiving_.reset();
  if (!offered || done.too_long) return;
  if (answered_.size() >= kMaxAnsweredReads) answered_.pop_front();
  answered_.push_back({fingerprint(done.text), std::move(done.read)});
}

std::vector<DocumentRead> HangulAnswers::reads_for(uint64_t fingerprint) const {
  std::vector<DocumentRead> out;
  for (auto it = answered_.rbegin(); it != answered_.rend(); ++it) {
    if (it->fingerprint == fingerprint && std::find(out.begin(), out.end(), it->read) == out.end()) {
      out.push_back(it->read);
    }
  }
  return out;
}

uint64_t HangulAnswers::fingerprint(std::string_view answer) noexcept {
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (char c : answer) {
    if (c == '\n' || c == '\r') continue;
    h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  }
  return h;
}

}  // namespace lumaro
