// One panel's conversation without its windows: what each host event adds
// to the transcript, the answer being received, and the answers that can be
// applied. The panel window executes the appends it returns and reports back
// where the apply links landed.
// Owned by the panel's record; its GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apply/edit_context.h"
#include "apps/target_app.h"
#include "conversation/answer_buffer.h"

namespace lumaro::hook {

enum class Style : uint8_t { question = 0, answer = 1, tool = 2, note = 3, error = 4, link = 5 };

struct Append {
  std::string text;
  Style style = Style::note;
  bool new_block = true;
  bool operator==(const Append&) const = default;
};

inline constexpr std::string_view kApplyLinkText = "문서에 적용";
// The apply links remembered; the oldest goes first.
inline constexpr size_t kMaxApplyItems = 64;

struct ApplyItem {
  std::string answer;
  size_t link_start = 0;  // transcript character positions of the link
  size_t link_end = 0;
  EditContext context;
};

// What a "done" event asks of the panel.
struct DoneOutcome {
  std::vector<Append> appends;  // the error, when there is one
  // Append kApplyLinkText in Style::link, then call link_added() with its range.
  bool offer_link = false;
};

class Conversation {
 public:
  explicit Conversation(TargetKind kind) : kind_(kind) {}

  // A question runs on the host: Enter and the send button stop it. Ends
  // with the host's "done" as soon as it has arrived, even while the answer
  // before it is still being shown.
  bool busy() const noexcept { return running_ && !done_arrived_; }
  // The host has finished, but its "done" waits behind answer events still
  // to be shown: they go first, so the next question follows the answer.
  bool catching_up() const noexcept { return running_ && done_arrived_; }
  // A question went out, asked about `context`, over the pipe connection
  // numbered `connection`.
  void question_sent(EditContext context, uint64_t connection);
  // The pipe's connection number as the panel now sees it (0: none). A
  // question sent over another connection can no longer be answered:
  // nothing runs any more.
  void connection_seen(uint64_t connection) noexcept;
  // The running question's "done" has arrived and waits to be shown.
  void done_arrived() noexcept;

  std::vector<Append> on_text(std::string_view text, bool new_block);
  std::vector<Append> on_tool(std::string_view name, std::string_view args);
  std::vector<Append> on_note(std::string_view text);
  DoneOutcome on_done(std::string_view error);
  // A message of the panel's own (show_message): ends any run of answer text.
  void message_shown() noexcept { text_run_ = false; }

  // The link offered by on_done() landed at [start, end]: the answer so far
  // becomes an apply item with the question's context.
  void link_added(size_t start, size_t end);
  // The item whose link covers `position`, if any.
  const ApplyItem* item_at(size_t position) const;
  // The transcript dropped its first `removed` characters: links there are
  // gone, the others moved.
  void transcript_trimmed(size_t removed);

  const std::string& answer() const noexcept { return answer_.text(); }
  size_t apply_item_count() const noexcept { return items_.size(); }

 private:
  TargetKind kind_;
  bool running_ = false;
  bool done_arrived_ = false;
  uint64_t connection_ = 0;
  bool text_run_ = false;
  AnswerBuffer answer_;
  EditContext context_;
  std::deque<ApplyItem> items_;
};

// " ⚙ name  args " or " ⚙ name ".
std::string tool_line(std::string_view name, std::string_view args);
// Notes for the panel itself ("§..."), never shown.
bool is_hidden_note(std::string_view text) noexcept;

}  // namespace lumaro::hook
