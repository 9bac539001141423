// Turning what the user typed (and the preset chosen) into the question that
// is sent and the echo shown, and the note on the context that goes with it.
// Pure; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "apply/edit_context.h"

namespace lumaro::hook {

struct Preset {
  std::string_view id;     // sent as "preset"; empty for none
  std::string_view label;  // shown in the selector, and the text when none is typed
};

// Index 0 is "no preset".
inline constexpr std::array<Preset, 4> kPresets = {{
    {"", "프리셋 없음"},
    {"gaejosik", "개조식 변환"},
    {"munche", "문체 규칙 정리"},
    {"sisajeom", "○ 문장 + ► 시사점 서술 폼"},
}};

struct Question {
  std::string text;       // sent
  std::string echo;       // shown in the transcript
  std::string preset_id;  // empty when none
};

// Nothing when there is nothing to send: an empty input without a preset.
// `preset_index` outside 1..3 means none.
std::optional<Question> prepare_question(std::string_view input, size_t preset_index);

// The note shown under a question sent with context: where it came from and
// how many characters went ("문서 전체 12자 함께 보냄"), followed by
// " (길어서 앞부분만)" when only its front went, as the Hangul read says it.
// Empty for a context without source.
std::string context_line(const EditContext& context);

}  // namespace lumaro::hook
