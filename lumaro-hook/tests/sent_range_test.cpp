#include "apply/sent_range.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumaro::hook {
namespace {

TEST(SentRange, FoundInPlaceOrMovedOnceElseRefused) {
  struct Case {
    const char* what;
    std::string current;
    std::string sent;
    size_t sent_start;
    bool crlf_counts_once;
    std::optional<EditRange> range;
  };
  const Case cases[] = {
      {"unchanged", "alpha line\r\nbeta line", "beta line", 12, false, EditRange{12, 21}},
      {"text typed after it", "front rest, typed later", "front", 0, false, EditRange{0, 5}},
      {"shifted by text typed above", "INSERTED alpha line\r\nbeta line", "beta line", 12, false, EditRange{21, 30}},
      {"whole document, typed at the top", "INSERTED alpha line\r\nbeta line", "alpha line\r\nbeta line", 0, false,
       EditRange{9, 30}},
      {"edited inside", "alpha line\r\nbeta LINE", "beta line", 12, false, std::nullopt},
      {"gone", "", "alpha", 0, false, std::nullopt},
      {"moved, and found twice", "beta beta", "beta", 2, false, std::nullopt},
      {"moved, and found twice overlapping", "xaaa", "aa", 0, false, std::nullopt},
      {"in place, though found twice", "beta beta", "beta", 5, false, EditRange{5, 9}},
      // A rich edit's selection reads a paragraph mark as CR, its whole
      // text as CR LF; either is one position.
      {"rich edit selection", "a\r\nb\r\nc", "b\rc", 2, true, EditRange{2, 5}},
      {"rich edit whole text, moved", "xa\r\nb\r\nc", "a\r\nb\r\nc", 0, true, EditRange{1, 6}},
      {"surrogate pairs count two", "\xF0\x9F\x98\x80 text", "text", 3, false, EditRange{3, 7}},
      {"moved past a surrogate pair", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 text", "text", 3, false, EditRange{5, 9}},
      {"position inside a surrogate pair", "\xF0\x9F\x98\x80", "", 1, false, std::nullopt},
      {"nothing was sent, the place is still there", "typed since", "", 0, false, EditRange{0, 0}},
  };
  for (const Case& c : cases) {
    const std::optional<EditRange> got = locate_sent_text(c.current, c.sent, c.sent_start, c.crlf_counts_once);
    ASSERT_EQ(got.has_value(), c.range.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(got->start, c.range->start) << c.what;
      EXPECT_EQ(got->end, c.range->end) << c.what;
    }
  }
}

}  // namespace
}  // namespace lumaro::hook
