#include "mask/session_mask.h"

namespace lumaro {

std::optional<TurnRestore::Piece> TurnRestore::push(std::string_view text, bool new_block) {
  auto state = state_.lock();
  if (state->restorer.passes_through(text)) return std::nullopt;
  Piece out{state->restorer.push(text), new_block || state->pending_new_block};
  state->pending_new_block = out.text.empty() && out.new_block;
  if (out.text.empty()) out.new_block = false;
  return out;
}

TurnRestore::Piece TurnRestore::flush() {
  auto state = state_.lock();
  Piece out{state->restorer.flush(), state->pending_new_block};
  state->pending_new_block = false;
  if (out.text.empty()) out.new_block = false;
  return out;
}

SessionMask::Masked SessionMask::mask(std::string_view text, std::string_view context, std::string_view title) {
  Masked out;
  MaskTable copy;
  {
    auto masker = masker_.lock();
    out.text = masker->mask(text, out.counts);
    out.context = masker->mask(context, out.counts);
    out.title = masker->mask(title, out.counts);
    copy = *masker;  // the originals issued so far, for this turn's answer
  }
  if (copy.size() > 0) out.restore = std::make_shared<TurnRestore>(std::move(copy));
  return out;
}

std::shared_ptr<TurnRestore> SessionMask::restore_only() {
  MaskTable copy = *masker_.lock();
  if (copy.size() == 0) return nullptr;
  return std::make_shared<TurnRestore>(std::move(copy));
}

}  // namespace lumaro
