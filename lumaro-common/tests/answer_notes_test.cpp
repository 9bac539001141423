#include "ipc/answer_notes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/utf8.h"

namespace lumaro {
namespace {

TEST(AnswerNotes, RetractNoteRoundTripsAndRejectsLookalikes) {
  EXPECT_EQ(retract_note(14), "§retract:14");
  EXPECT_EQ(parse_retract_note(retract_note(0)), 0u);
  EXPECT_EQ(parse_retract_note(retract_note(123456789)), 123456789u);
  const struct {
    const char* note;
  } rejected[] = {{"§retract:"}, {"§retract:-1"}, {"§retract: 5"}, {"§retract:5 "}, {"§retract:1e3"},
                  {"retract:5"}, {"§model:5"}, {"§retract:99999999999999999999"}, {""}};
  for (const auto& c : rejected) EXPECT_EQ(parse_retract_note(c.note), std::nullopt) << c.note;
}

TEST(AnswerNotes, CodePointsCountCharactersNotBytes) {
  EXPECT_EQ(count_code_points(""), 0u);
  EXPECT_EQ(count_code_points("abc"), 3u);
  EXPECT_EQ(count_code_points("한글 답"), 4u);
  EXPECT_EQ(count_code_points("\xF0\x9F\x98\x80x"), 2u);  // one astral character, then x
}

}  // namespace
}  // namespace lumaro
