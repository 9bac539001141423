#include "apply/answer_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaro::hook {
namespace {

TEST(AnswerText, CodeBlockIsTheFirstCompleteFence) {
  const struct {
    const char* answer;
    const char* applied;
  } cases[] = {
      {"설명입니다.\n```python\nprint(1)\n```\n끝.", "print(1)"},
      {"  그냥 답입니다.\n\n", "그냥 답입니다."},
      {"앞\n```sql\nselect 1;\n", "앞\n```sql\nselect 1;"},  // no closing fence
      {"```", "```"},                                        // no line after the fence
      {"```\n```", ""},                                      // an empty block
      {"```\r\n  a  \r\n\r\n```", "  a  "},                   // CR LF trimmed, spaces kept
      {"```x\nfirst\n```\n```y\nsecond\n```", "first"},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_code_block(c.answer), c.applied) << c.answer;
}

TEST(AnswerText, LineBreaksBecomeCrLfOnce) {
  EXPECT_EQ(with_crlf_breaks("a\nb\r\nc\rd\n"), "a\r\nb\r\nc\rd\r\n");
  EXPECT_EQ(with_crlf_breaks("\r\n\r\n"), "\r\n\r\n");
  EXPECT_EQ(with_crlf_breaks(""), "");
  // A NUL from the stream ("\u0000") would end the insertion there.
  EXPECT_EQ(with_crlf_breaks(std::string("앞\0\n뒤\0", 9)), "앞\r\n뒤");
}

TEST(AnswerText, SentContextNeverEndsInsideALineBreakOrAnIdentifier) {
  const struct {
    const char* text;
    size_t max_bytes;
    const char* sent;
  } cases[] = {
      {"ab\r\ncd", 3, "ab"},       // the CR of a pair goes with its LF
      {"ab\r\ncd", 4, "ab\r\n"},
      {"ab\rcd", 3, "ab\r"},       // a lone CR is a character like any other
      {"ab\r", 3, "ab\r"},         // nothing cut
      {"가나", 5, "가"},
      {"a@example.com", 12, ""},   // never the front of an identifier
  };
  for (const auto& c : cases) EXPECT_EQ(cut_context(c.text, c.max_bytes), c.sent) << c.text << " " << c.max_bytes;
}

TEST(AnswerText, EditPositionsCountUtf16UnitsAndParagraphMarks) {
  const struct {
    const char* text;
    bool crlf_counts_once;
    size_t positions;
  } cases[] = {
      {"", false, 0},
      {"ab가", false, 3},
      {"\xF0\x9F\x98\x80x", false, 3},  // a surrogate pair and one unit
      {"a\r\nb", false, 4},                // a plain edit holds CR LF
      {"a\r\nb\r\n", true, 4},           // a rich edit one mark for each
      {"a\rb\n", true, 4},                 // lone breaks count as they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edit_positions(c.text, c.crlf_counts_once), c.positions) << c.text << " " << c.crlf_counts_once;
  }
}

}  // namespace
}  // namespace lumaro::hook
