#include "base/utf8.h"

#include <gtest/gtest.h>

#include <random>

#include "base/utf8_simd.h"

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

// The check takes shortcuts for ASCII words and common three-byte
// sequences; it must agree with the byte-wise rule wherever a sequence sits
// relative to those words and to the end, and whatever follows it.
TEST(Utf8, ValidityAgreesWithSanitizingAtEveryOffset) {
  const std::string probes[] = {
      "\xEA\xB8\x80", "\xED\x95\x9C", "\xED\xA0\x80", "\xE0\x80\x80", "\xE0\xA0\x80", "\xEF\xBF\xBD",
      "\xE1\x80",      "\xE1\x80\x7F", "\xEC\xC0\x80", "\xC2\xA0",     "\xC1\xBF",     "\xF0\x9F\x98\x80",
      "\xF4\x90\x80\x80", "\x80",     "\xFF",
  };
  for (const std::string& probe : probes) {
    for (size_t before = 0; before <= 9; ++before) {
      for (const std::string after : {"", "a", "abcdefghij", "\xEA\xB8\x80", "\x80"}) {
        const std::string text = std::string(before, 'x') + probe + after;
        EXPECT_EQ(is_valid_utf8(text), sanitize_utf8(text) == text) << testing::PrintToString(text);
      }
    }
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

// The vector check must say what the byte-wise check says, for every input.
// Each tricky sequence is tried at every position around the 16-byte blocks
// the vector check works in, cut off at every length, and followed by what
// can complete or break it.
TEST(Utf8, VectorCheckAgreesOnTrickySequences) {
  struct Case {
    std::string_view bytes;
    bool valid;
  };
  const Case cases[] = {
      {"\x7F", true},
      {"\xC2\x80", true},           // lowest two-byte
      {"\xDF\xBF", true},
      {"\xC0\x80", false},          // overlong two-byte
      {"\xC1\xBF", false},
      {"\xE0\xA0\x80", true},       // lowest three-byte
      {"\xE0\x9F\xBF", false},      // overlong three-byte
      {"\xE1\x80\x80", true},
      {"\xEC\xBF\xBF", true},
      {"\xED\x9F\xBF", true},       // last before the surrogates
      {"\xED\xA0\x80", false},      // surrogates
      {"\xED\xBF\xBF", false},
      {"\xEE\x80\x80", true},
      {"\xEF\xBF\xBF", true},
      {"\xF0\x90\x80\x80", true},   // lowest four-byte
      {"\xF0\x8F\xBF\xBF", false},  // overlong four-byte
      {"\xF1\x80\x80\x80", true},
      {"\xF3\xBF\xBF\xBF", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xF4\x90\x80\x80", false},  // above it
      {"\xF5\x80\x80\x80", false},
      {"\xF7\xBF\xBF\xBF", false},
      {"\xF8\x88\x80\x80\x80", false},
      {"\xFE", false},
      {"\xFF", false},
      {"\x80", false},              // stray continuations
      {"\xBF", false},
      {"\xC2\x80\x80", false},      // one continuation too many
      {"\xE1\x80\x80\x80", false},
      {"\xF1\x80\x80\x80\x80", false},
      {"\xC2\x41", false},          // continuation missing
      {"\xE1\x80\x41", false},
      {"\xF1\x80\x80\x41", false},
      {"\xE1\xC2\x80", false},
      {"\xF1\x80\xE1\x80\x80", false},
  };
  const std::string fillers[] = {"x", "\xEA\xB0\x80"};  // ASCII, and 가
  const std::string afters[] = {"", "x", "\x80", "\xEA\xB0\x80", std::string(20, 'y')};
  for (const Case& c : cases) {
    const std::string bytes(c.bytes);
    EXPECT_EQ(is_valid_utf8_scalar(bytes), c.valid) << testing::PrintToString(bytes);
    EXPECT_EQ(is_valid_utf8_simd(bytes), c.valid) << testing::PrintToString(bytes);
    for (const std::string& filler : fillers) {
      for (size_t before = 0; before <= 34; ++before) {
        std::string head;
        while (head.size() + filler.size() <= before) head += filler;
        head.append(before - head.size(), 'x');
        for (size_t cut = 0; cut <= bytes.size(); ++cut) {
          for (const std::string& after : afters) {
            const std::string text = head + bytes.substr(0, cut) + after;
            const bool expected = is_valid_utf8_scalar(text);
            if (cut == bytes.size() && (after == "" || after == "x")) {
              EXPECT_EQ(expected, c.valid) << testing::PrintToString(text);
            }
            ASSERT_EQ(is_valid_utf8_simd(text), expected) << testing::PrintToString(text);
          }
        }
      }
    }
  }
}

// Random text from valid pieces, then broken in the ways real faults look
// (a byte changed, dropped, or an odd one put in), at every length up to 100
// and every start within a block.
TEST(Utf8, VectorCheckAgreesOnRandomText) {
  std::mt19937 rng(20261213);
  const auto pick = [&](uint32_t lo, uint32_t hi) { return lo + rng() % (hi - lo + 1); };
  const char odd[] = {'\x80', '\xBF', '\xC0', '\xC1', '\xC2', '\xE0', '\xED', '\xEF',
                      '\xF0', '\xF4', '\xF5', '\xFF', '\n', '\0'};
  size_t valid = 0, total = 0;
  for (int round = 0; round < 300; ++round) {
    for (size_t length = 0; length <= 100; ++length) {
      std::string text;
      while (text.size() < length + 16) {
        switch (rng() % 6) {
          case 0: append_utf8(text, pick(0x80, 0x7FF)); break;
          case 1: append_utf8(text, rng() % 2 ? pick(0xAC00, 0xD7A3) : pick(0x800, 0xD7FF)); break;
          case 2: append_utf8(text, pick(0xE000, 0xFFFF)); break;
          case 3: append_utf8(text, pick(0x10000, 0x10FFFF)); break;
          default: text += static_cast<char>(pick(0x20, 0x7E)); break;
        }
      }
      const size_t offset = rng() % 2 ? rng() % 16 : 0;
      text = text.substr(offset, length);  // may start or end inside a sequence
      const int faults = static_cast<int>(rng() % 3);
      for (int f = 0; f < faults && !text.empty(); ++f) {
        const size_t at = rng() % text.size();
        switch (rng() % 3) {
          case 0: text[at] = odd[rng() % sizeof odd]; break;
          case 1: text.erase(at, 1); break;
          default: text.insert(at, 1, odd[rng() % sizeof odd]); break;
        }
      }
      const bool expected = is_valid_utf8_scalar(text);
      valid += expected;
      ++total;
      ASSERT_EQ(is_valid_utf8_simd(text), expected) << testing::PrintToString(text);
      ASSERT_EQ(is_valid_utf8(text), expected);
    }
  }
  // Both outcomes must be common, or the comparison proves little.
  EXPECT_GT(valid, total / 10);
  EXPECT_LT(valid, total * 9 / 10);
}

// The tests above compare both checks directly; this one makes sure
// is_valid_utf8 takes the vector path wherever the CPU can run it.
TEST(Utf8, VectorCheckIsTheOneInUseWhereTheCpuHasIt) {
#if (defined(__x86_64__) || defined(__SSE2__)) && defined(__GNUC__)
  __builtin_cpu_init();
  EXPECT_EQ(utf8_simd_available(), __builtin_cpu_supports("ssse3") != 0);
#else
  EXPECT_FALSE(utf8_simd_available());  // no SSE2 in the baseline: the byte-wise check
#endif
}

}  // namespace
}  // namespace lumaro
