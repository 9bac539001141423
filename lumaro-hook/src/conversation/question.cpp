#include "conversation/question.h"

#include "base/utf8.h"

namespace lumaro::hook {

std::optional<Question> prepare_question(std::string_view input, size_t preset_index) {
  const Preset* preset = preset_index >= 1 && preset_index < kPresets.size() ? &kPresets[preset_index] : nullptr;
  Question q;
  q.text = std::string(trim_unicode_space(input));
  if (q.text.empty()) {
    if (!preset) return std::nullopt;
    q.text = std::string(preset->label);
  }
  if (preset) {
    q.preset_id = std::string(preset->id);
    if (q.text == preset->label) {
      q.echo = q.text;
    } else {
      q.echo.reserve(preset->label.size() + q.text.size() + 3);
      q.echo.append("[").append(preset->label).append("] ").append(q.text);
    }
  } else {
    q.echo = q.text;
  }
  return q;
}

std::string context_line(const EditContext& context) {
  if (context.source == ContextSource::none) return {};
  const char* where = context.source == ContextSource::selection ? "선택 영역" : "문서 전체";
  std::string line = std::string(where) + " " + std::to_string(count_code_points(context.text)) + "자 함께 보냄";
  if (context.cut) line += " (길어서 앞부분만)";
  return line;
}

}  // namespace lumaro::hook
