// Which read an applied answer is tied to: the answer comes back as the
// panel built it from the pieces the host streamed.
#include "engine/hangul_answers.h"

#include <gtest/gtest.h>

namespace lumaro {

void PrintTo(const DocumentRead& r, std::ostream* os) {
  *os << (r.path ? *r.path : "(unsaved)") << (r.selection ? " selection" : " caret");
}

namespace {

TEST(HangulAnswers, AnAnswerFindsItsReadOnlyByItsOwnText) {
  const DocumentRead a{"C:\\a.hwp", true}, b{"C:\\b.hwp", false};
  HangulAnswers answers;
  // Before any answer there is nothing an apply could be for.
  EXPECT_EQ(answers.reads_for(HangulAnswers::fingerprint("답")), std::vector<DocumentRead>{});

  answers.start(1, a);
  answers.add_text(1, "첫 단락의 글.");
  answers.add_text(1, "둘째 단락  두 칸.");  // the panel puts a line break before this block
  answers.finish(1, true);
  answers.start(2, b);
  answers.add_text(2, "다른 답");
  answers.finish(2, true);

  struct Case {
    const char* applied;
    std::vector<DocumentRead> reads;
  };
  const Case cases[] = {
      {"첫 단락의 글.\n둘째 단락  두 칸.", {a}},    // blocks joined by the panel
      {"첫 단락의 글.\r\n둘째 단락  두 칸.", {a}},  // the same with CR LF
      {"첫 단락의 글.둘째 단락  두 칸.", {a}},
      {"첫 단락의 글.\n둘째 단락 두 칸.", {}},  // one space less inside a line: another answer
      {"첫 단락의 글. \n둘째 단락  두 칸.", {}},
      {"첫 단락의\t글.\n둘째 단락  두 칸.", {}},
      {"다른답", {}},
      {"다른 답", {b}},
      {"모르는 답", {}},  // from before the host started, or older than those kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answers.reads_for(HangulAnswers::fingerprint(c.applied)), c.reads) << c.applied;
  }
}

}  // namespace
}  // namespace lumaro
