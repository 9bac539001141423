#include "base/utf8.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

TEST(Utf8, SanitizeReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain ascii", "plain ascii"},
      {"\xED\x95\x9C\xEA\xB8\x80", "\xED\x95\x9C\xEA\xB8\x80"},                  // 한글 unchanged
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},                                        // invalid lead byte
      {"\xE2\x82", "\xEF\xBF\xBD"},                                               // truncated: one U+FFFD
      {"\xE2\x82" "a", "\xEF\xBF\xBD" "a"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong: two
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate: three
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                                  // emoji kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitize_utf8(c.in), c.out) << testing::PrintToString(c.in);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << testing::PrintToString(c.in);
  }
}

TEST(Utf8, BlankAndTrimUseUnicodeWhiteSpace) {
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank(" \t\r\n\v\f"));
  EXPECT_TRUE(is_blank("\xE3\x80\x80\xC2\xA0"));  // ideographic space, no-break space
  EXPECT_FALSE(is_blank("  x "));
  EXPECT_FALSE(is_blank("\xE2\x80\x8B"));  // zero-width space is not White_Space
  EXPECT_EQ(trim_unicode_space("\xE3\x80\x80 opus \t"), "opus");
  EXPECT_EQ(trim_unicode_space(" a b "), "a b");
  EXPECT_EQ(trim_unicode_space("   "), "");
}

TEST(Utf8, PrefixKeepsWholeCharacters) {
  struct Case {
    std::string text;
    size_t max_bytes;
    std::string prefix;
  };
  const Case cases[] = {
      {"ab한", 5, "ab한"},  // 2 + 3 bytes: nothing cut
      {"ab한", 4, "ab"},
      {"ab한", 2, "ab"},
      {"ab한", 0, ""},
      {"\xF0\x9F\x98\x80", 3, ""},
      {"가나", 4, "가"},
      {"가나", 6, "가나"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_prefix(c.text, c.max_bytes), c.prefix) << c.text << " " << c.max_bytes;
}

TEST(Utf8, DecodeOneSequence) {
  struct Case {
    std::string_view bytes;
    size_t length;  // 0: not a valid sequence at offset 0
    char32_t c;
  };
  const Case cases[] = {
      {"A", 1, U'A'},
      {"\xC3\xA9", 2, U'\u00E9'},
      {"\xED\x95\x9C", 3, U'\uD55C'},
      {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"\xC0\xAF", 0, 0},          // overlong
      {"\xED\xA0\x80", 0, 0},      // surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
      {"\xE4\xB8", 0, 0},          // cut short
      {"\x80", 0, 0},               // lone continuation byte
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    char32_t got = 0;
    EXPECT_EQ(decode_utf8(c.bytes, 0, got), c.length) << testing::PrintToString(std::string(c.bytes));
    if (c.length) {
      EXPECT_EQ(got, c.c);
    }
  }
}

}  // namespace
}  // namespace lumaro
