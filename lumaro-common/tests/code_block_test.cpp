#include "base/code_block.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaro {
namespace {

TEST(AnswerBlock, FirstCompleteFenceElseTheWholeAnswerTrimmed) {
  struct Case {
    const char* what;
    std::string answer;
    std::string block;
  };
  const Case cases[] = {
      {"fenced between explanations", "설명입니다.\n```python\nprint(1)\n```\n끝.", "print(1)"},
      {"first of two blocks", "```x\nfirst\n```\n```y\nsecond\n```", "first"},
      {"fence opened mid-line", "이렇게 하십시오: ```sql\nselect 1;\n```", "select 1;"},
      {"empty block", "```\n```", ""},
      {"CR LF before the closing mark go, indentation stays", "```\r\n  a  \r\n\r\n```", "  a  "},
      {"a block's own Unicode space stays", "```\n\xE3\x80\x80들여쓴 줄\n```", "\xE3\x80\x80들여쓴 줄"},
      {"no closing mark", "앞\n```sql\nselect 1;\n", "앞\n```sql\nselect 1;"},
      {"no line after the opening mark", "  ```hello```  ", "```hello```"},
      {"bare mark", "```", "```"},
      {"plain answer", "  그냥 답입니다.\n\n", "그냥 답입니다."},
      // An ASCII-only trim would paste these invisible characters along.
      {"ideographic and no-break space around", "\xE3\x80\x80답입니다.\xC2\xA0\r\n", "답입니다."},
      {"only white space", " \xE3\x80\x80\n", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(answer_block(c.answer), c.block) << c.what;
}

}  // namespace
}  // namespace lumaro
