// The masking state the chat engine keeps: one masker per panel, shared by
// its turns, and one restorer per turn that travels with the turn's reply
// address. Each guards itself with its own lock, held only for the string
// work of one question or one piece of answer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/mutex.h"
#include "mask/personal_mask.h"

namespace lumaro {

// A turn's answer with the originals put back. Any thread; the pieces of one
// turn are expected in order.
class TurnRestore {
 public:
  explicit TurnRestore(MaskTable table) : table_(std::move(table)), state_(State(table_)) {}
  TurnRestore(const TurnRestore&) = delete;
  TurnRestore& operator=(const TurnRestore&) = delete;

  struct Piece {
    std::string text;  // empty: nothing to show yet
    bool new_block = false;
  };
  // A piece held back whole keeps its new_block for the text that follows.
  // Nothing when the piece goes out as it is (no bracket, nothing held):
  // the common case, spared a copy.
  std::optional<Piece> push(std::string_view text, bool new_block);
  // What was held back, as it is (before a tool or note, and at the end).
  Piece flush();

 private:
  struct State {
    explicit State(const MaskTable& table) : restorer(table) {}
    StreamRestorer restorer;
    bool pending_new_block = false;
  };
  const MaskTable table_;
  Guarded<State> state_;
};

// One panel's placeholders for its whole conversation.
class SessionMask {
 public:
  struct Masked {
    std::string text;
    std::string context;
    std::string title;  // the window title, which the prompt names
    MaskCounts counts;
    // For this turn's answer; none while the conversation has no placeholder.
    // A question without personal data still gets one when earlier questions
    // had some: the answer may quote their placeholders.
    std::shared_ptr<TurnRestore> restore;
  };
  // The title is masked last, so the text and the document keep the numbers
  // they would get without it.
  Masked mask(std::string_view text, std::string_view context, std::string_view title);
  // For a question sent unmasked after the user turned masking off: its
  // answer may still quote the placeholders of earlier questions. None while
  // the conversation has no placeholder.
  std::shared_ptr<TurnRestore> restore_only();

 private:
  Guarded<PersonalMasker> masker_;
};

}  // namespace lumaro
