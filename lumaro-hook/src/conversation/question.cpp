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
    q.echo = q.text == preset->label ? q.text : "[" + std::string(preset->label) + "] " + q.text;
  } else {
    q.echo = q.text;
  }
  return q;
}

}  // namespace lumaro::hook
