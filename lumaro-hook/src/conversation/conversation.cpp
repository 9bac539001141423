#include "conversation/conversation.h"

#include <algorithm>

#include "base/utf8.h"
#include "ipc/answer_notes.h"

namespace lumaro::hook {

std::string tool_line(std::string_view name, std::string_view args) {
  std::string line = " ⚙ " + std::string(name);
  if (!args.empty()) line += "  " + std::string(args);
  return line + " ";
}

bool is_hidden_note(std::string_view text) noexcept {
  constexpr std::string_view kMark = "§";
  return text.size() > 1 && text.substr(0, kMark.size()) == kMark;
}

void Conversation::question_sent(EditContext context, uint64_t connection) {
  context_ = std::move(context);
  answer_.clear();
  running_ = true;
  done_arrived_ = false;
  connection_ = connection;
  text_run_ = false;
}

void Conversation::connection_seen(uint64_t connection) noexcept {
  if (connection != connection_) running_ = false;
}

void Conversation::done_arrived() noexcept {
  if (running_) done_arrived_ = true;
}

std::vector<Append> Conversation::on_text(std::string_view text, bool new_block) {
  const bool starts_block = new_block || !text_run_;
  answer_.add(text, starts_block);
  text_run_ = true;
  return {Append{std::string(text), Style::answer, starts_block}};
}

std::vector<Append> Conversation::on_tool(std::string_view name, std::string_view args) {
  text_run_ = false;
  return {Append{tool_line(name, args), Style::tool, true}};
}

std::vector<Append> Conversation::on_note(std::string_view text) {
  if (const std::optional<size_t> taken_back = parse_retract_note(text)) answer_.retract(*taken_back);
  if (is_hidden_note(text)) return {};
  text_run_ = false;
  return {Append{std::string(text), Style::note, true}};
}

DoneOutcome Conversation::on_done(std::string_view error) {
  running_ = false;
  done_arrived_ = false;
  text_run_ = false;
  DoneOutcome out;
  if (!error.empty()) {
    out.appends.push_back(Append{std::string(error), Style::error, true});
    return out;
  }
  const bool can_apply =
      kind_ == TargetKind::Hangul || (kind_ == TargetKind::EditControl && context_.source != ContextSource::none);
  out.offer_link = can_apply && !is_blank(answer_.text());
  return out;
}

void Conversation::link_added(size_t start, size_t end) {
  if (items_.size() >= kMaxApplyItems) items_.pop_front();
  items_.push_back(ApplyItem{answer_.take(), start, end, context_});
}

const ApplyItem* Conversation::item_at(size_t position) const {
  for (const ApplyItem& item : items_) {
    if (item.link_start <= position && position <= item.link_end) return &item;
  }
  return nullptr;
}

void Conversation::transcript_trimmed(size_t removed) {
  std::erase_if(items_, [&](const ApplyItem& item) { return item.link_start < removed; });
  for (ApplyItem& item : items_) {
    item.link_start -= removed;
    item.link_end -= removed;
  }
}

}  // namespace lumaro::hook
