#include "hwp/answer_content.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

TEST(AnswerContent, Fences) {
  struct Case {
    std::string answer;
    std::optional<std::string> content;
  };
  const Case cases[] = {
      {"```text\nhello\n```\n", "hello"},
      {"앞말\n```\n  들여쓴 줄\r\n\r\n```뒷말", "  들여쓴 줄"},
      {"  ```hello```  ", "```hello```"},          // no LF after the opening mark
      {"```py\nno closing fence\n", "```py\nno closing fence"},
      {"  plain  \n", "plain"},
      {" \n\t", std::nullopt},
      {"```\n \n```", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(answer_content(c.answer), c.content) << c.answer;
}

TEST(AnswerContent, SeparatorRows) {
  for (const char* yes : {"|---|:---:|", "---", " | -: | :- | ", "|-|"}) EXPECT_TRUE(is_separator_row(yes)) << yes;
  for (const char* no : {"||", "| a |", "|---| |", "|:|", "", "| --- | x |"}) EXPECT_FALSE(is_separator_row(no)) << no;
  EXPECT_FALSE(is_table_candidate("a | b\nc | d"));
  EXPECT_FALSE(is_table_candidate("a\n---\nb"));  // a rule line without "|"
  EXPECT_TRUE(is_table_candidate("| a |\n|---|"));
}

TEST(AnswerContent, PipeRowsAndCells) {
  const auto rows = parse_pipe_rows("표입니다.\r\n\n| 이름 | 값 |\n|---|---|\n| x\\|y<br>z | a\\b<br/>c<br />d |\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], std::vector<std::string>{"표입니다."});
  EXPECT_EQ(rows[1], (std::vector<std::string>{" 이름 ", " 값 "}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{" x|y\nz ", " a\\b\nc\nd "}));
  auto t = table_data(rows);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->rows, 3u);
  EXPECT_EQ(t->cols, 2u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"표입니다.", ""}));
  EXPECT_EQ(t->cells[2][0], "x|y\nz");
}

TEST(AnswerContent, TableLimitsAndCellCleaning) {
  EXPECT_EQ(table_data({}).error().message, "표 데이터가 비어 있음");
  std::vector<std::vector<std::string>> tall(201, {"a"});
  EXPECT_EQ(table_data(tall).error().message, "표가 너무 큼(201행 1열, 상한 200행 30열 2000칸)");
  std::vector<std::vector<std::string>> wide(67, std::vector<std::string>(30, "a"));
  EXPECT_FALSE(table_data(wide));  // 2010 cells
  tall.resize(200);
  EXPECT_TRUE(table_data(tall));

  auto t = table_data({{" a\r\nb\x01\xC2\x85 ", std::string(5000, 'x')}});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells[0][0], "a\nb");
  EXPECT_EQ(t->cells[0][1].size(), 4000u);
}

TEST(AnswerContent, TableTimeLimits) {
  EXPECT_EQ(table_time_limit_ms(3, 4), 4800u);
  EXPECT_EQ(table_time_limit_ms(20, 20), 60000u);
  EXPECT_EQ(table_time_limit_ms(1, 1), 3150u);
}

}  // namespace
}  // namespace lumaro
