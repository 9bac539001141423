// The two texts a provider gets for one question: the system prompt that says
// where the model runs and how to answer, and the message that carries the
// question and the document text framed as data. The three presets replace
// both with a fixed editing instruction.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "apps/target_app.h"

namespace lumaro {

// Document text beyond this many bytes is cut (see cut_context).
inline constexpr size_t kMaxContextBytes = 32768;

// The only failure of build_prompt: an unknown preset, or a preset with no
// text to work on. Sent to the panel as the "done" error.
inline constexpr char kPresetError[] = "프리셋에 쓸 글이 없습니다. 글을 선택하거나 입력한 뒤 다시 보내십시오.";

// Added to the system prompt when the question's personal data was replaced
// by placeholders.
inline constexpr char kKeepPlaceholders[] =
    "Text in square brackets such as [전화번호1] or [주민등록번호1] stands for personal data kept on the "
    "user's PC, so copy every such placeholder exactly as it is and never change, explain or fill it in.";

struct BuiltPrompt {
  std::string system_prompt;
  std::string message;
  size_t context_bytes = 0;  // bytes of document text the message carries
};

// What of a document's raw text may go: its front of at most
// kMaxContextBytes, cut on a character boundary and never inside an
// identifier (identifier_safe_cut). Cut before masking, never after: what the
// panel sent within the bound reaches the tool whole, so the range its apply
// replaces is the range the answer was made from.
std::string_view cut_context(std::string_view context) noexcept;

// `app` is the row classify() gave for the session's exe; `title` the panel's
// window title (used whole, escaped as a quoted string); `text` the typed
// text (never trimmed or cut); `context` the document text as it goes out
// (may be empty): cut with cut_context, then masked, and used whole; its own
// "[문서]", "[/문서]", "[지시]" or "[요청]" tags are sent with full-width
// brackets so they cannot end or open a part of the prompt; `preset` the
// preset id (may be empty). Nothing means kPresetError.
std::optional<BuiltPrompt> build_prompt(const TargetApp& app, std::string_view title, std::string_view text,
                                        std::string_view context, std::string_view preset);

// One text for providers that take no separate system prompt. A resumed
// conversation already carries its instructions, so it gets the message alone.
std::string combined_prompt(std::string_view system_prompt, std::string_view message, bool has_resume_id);

}  // namespace lumaro
