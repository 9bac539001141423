// The answers of one Hangul panel, each tied to the read of the document it
// answers, so that an answer is applied only into the document it was asked
// about. An "apply" names its answer by the answer's text alone; answers are
// told apart by a fingerprint of their exact text without its line breaks:
// the panel joins the blocks of an answer with line breaks the host never
// streamed, and nothing else of the text changes on its way back.
//
// Owner: the panel's session in the chat engine; used only under the
// engine's lock. Bounded: one answer being received (at most
// kMaxTrackedAnswerBytes of it) and the last kMaxAnsweredReads answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hwp/document_read.h"

namespace lumaro {

// An apply is one pipe line of at most 524288 bytes: a longer answer can
// never come back to be applied, so none longer is kept.
inline constexpr size_t kMaxTrackedAnswerBytes = size_t{1} << 20;
inline constexpr size_t kMaxAnsweredReads = 64;

class HangulAnswers {
 public:
  // Turn `turn` answers a question whose context was read as `read`.
  void start(uint64_t turn, DocumentRead read);
  // Answer text of turn `turn`, and the last `characters` code points of it
  // that the tool took back; text of any other turn is not this answer's.
  void add_text(uint64_t turn, std::string_view text);
  void retract(uint64_t turn, size_t characters);
  // Turn `turn` ended; `offered` when it ended well, as the panel then offers
  // its answer to apply.
  void finish(uint64_t turn, bool offered);

  // The reads that answers with this fingerprint answered, newest first and
  // each once. None for an answer none of the kept ones has (one from before
  // the host started, or an older one than those kept): which document it
  // was about is not known, and the latest read may be of another.
  std::vector<DocumentRead> reads_for(uint64_t fingerprint) const;

  static uint64_t fingerprint(std::string_view answer) noexcept;

 private:
  struct Receiving {
    uint64_t turn = 0;
    DocumentRead read;
    std::string text;  // the pieces as they came, without separators
    bool too_long = false;
  };
  struct Answered {
    uint64_t fingerprint = 0;
    DocumentRead read;
  };
  std::optional<Receiving> receiving_;
  std::deque<Answered> answered_;  // oldest first
};

}  // namespace lumaro
