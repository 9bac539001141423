#include "setup/setup_report_win.h"

#include "base/text_win.h"
#include "setup/setup_system_win.h"

namespace lumaro {

void SetupReport::step(const FilledText& heading) { print(step_heading(++index_, total_, heading)); }

void SetupReport::done() { print(step_outcome(setup_text::kDone)); }

void SetupReport::skipped() { print(step_outcome(setup_text::kSkippedNothingThere)); }

void SetupReport::outcome(const Bilingual& outcome) { print(step_outcome(outcome)); }

void SetupReport::failed(const FilledText& why) {
  ++failures_;
  print(step_outcome(setup_text::kFailed));
  print(error_lines(why));
}

void SetupReport::note(const FilledText& text) { print(note_lines(text)); }

void SetupReport::line(const FilledText& text) { print(text.ko + "\n" + text.en + "\n"); }

std::string joined(const std::vector<std::wstring>& names) {
  std::string out;
  for (const std::wstring& name : names) {
    if (!out.empty()) out += ", ";
    out += to_utf8(name);
  }
  return out;
}

}  // namespace lumaro
