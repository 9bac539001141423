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

}  // namespace lumaro::hook
