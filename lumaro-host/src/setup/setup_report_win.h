// The setup program's running report: numbered step headings, each step's
// outcome, errors and notes, in Korean and English, printed as they happen
// so a user watching a slow step sees where it is. Counts failed steps for
// the closing line and the exit code. One per run, on the only thread.
#pragma once

#include <string>
#include <vector>

#include "setup/setup_text.h"

namespace lumaro {

class SetupReport {
 public:
  explicit SetupReport(int total_steps) : total_(total_steps) {}

  void step(const FilledText& heading);
  void done();
  void skipped();
  // Any other outcome that is not a failure.
  void outcome(const Bilingual& outcome);
  // The step failed; `why` says what and what to do.
  void failed(const FilledText& why);
  void note(const FilledText& text);
  // A line with nothing under a step: the banner and the closing lines.
  void line(const FilledText& text);

  int failures() const { return failures_; }

 private:
  int total_;
  int index_ = 0;
  int failures_ = 0;
};

// Names for a report line: UTF-8, separated by ", ".
std::string joined(const std::vector<std::wstring>& names);

}  // namespace lumaro
