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

TEST(AnswerText, CutKeepsWholeCharacters) {
  const std::string text = "ab한";  // 2 + 3 bytes
  EXPECT_EQ(cut_utf8(text, 5), text);
  EXPECT_EQ(cut_utf8(text, 4), "ab");
  EXPECT_EQ(cut_utf8(text, 2), "ab");
  EXPECT_EQ(cut_utf8(text, 0), "");
  EXPECT_EQ(cut_utf8("\xF0\x9F\x98\x80", 3), "");
}

}  // namespace
}  // namespace lumaro::hook
