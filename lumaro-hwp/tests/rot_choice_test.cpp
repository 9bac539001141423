#include "hwp/rot_choice.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

TEST(RotChoice, EntriesAndNumbers) {
  EXPECT_TRUE(is_hangul_entry("!HwpObject.1234"));
  EXPECT_TRUE(is_hangul_entry("!HWPFRAME:x"));
  EXPECT_FALSE(is_hangul_entry("!Word.Application"));
  EXPECT_EQ(number_tokens("!HwpObject.1234.ab12 5 99999999999 0042"), (std::vector<uint32_t>{1234, 5, 42}));
  EXPECT_EQ(number_tokens("4294967296 4294967295"), (std::vector<uint32_t>{4294967295u}));
}

TEST(RotChoice, ChoosesTheEntryOfThePid) {
  struct Case {
    std::vector<std::string> names;
    uint32_t pid;
    std::optional<size_t> chosen;
    std::string error;
  };
  const Case cases[] = {
      {{"!HwpObject.2000", "!HwpObject.3000"}, 3000, 1, ""},
      {{"!HwpObject.2000", "!HwpObject.3000"}, 4000, std::nullopt, "ROT 에 pid 4000 의 한글 개체가 없음(후보 2개)"},
      {{"!HwpObject"}, 4000, 0, ""},
      {{"!HwpObject.1"}, 4000, 0, ""},  // numbers below 1000 name no process
      {{"!HwpObject.2000"}, 4000, std::nullopt, "ROT 에 pid 4000 의 한글 개체가 없음(후보 1개)"},
      {{}, 4000, std::nullopt, "ROT 에 한글 개체가 없음"},
  };
  for (const auto& c : cases) {
    auto r = choose_entry(c.names, c.pid);
    ASSERT_EQ(r.ok(), c.chosen.has_value()) << c.pid;
    if (r) {
      EXPECT_EQ(*r, *c.chosen);
    } else {
      EXPECT_EQ(r.error().kind, HwpErrorKind::NotFound);
      EXPECT_EQ(r.error().message, c.error);
    }
  }
}

}  // namespace
}  // namespace lumaro
