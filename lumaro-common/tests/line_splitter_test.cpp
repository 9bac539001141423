#include "ipc/line_splitter.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using Lines = std::vector<std::string>;

TEST(LineSplitter, CutsStripsOneCrAndDropsBlankLines) {
  struct Case {
    std::string in;
    Lines out;
  };
  const Case cases[] = {
      {"a\r\n", {"a"}},
      {"\r\n", {}},
      {"   \n", {}},
      {"\n", {}},
      {"a\r\r\n", {"a\r"}},              // only one CR goes
      {" x \n", {" x "}},                // kept untrimmed
      {"one\ntwo\n\nthree\n", {"one", "two", "three"}},
      {"\xFF\n", {"\xEF\xBF\xBD"}},      // bad UTF-8 replaced, never rejected
      {"\xE3\x80\x80\n", {}},            // ideographic space only
  };
  for (const auto& c : cases) {
    LineSplitter s;
    EXPECT_EQ(s.feed(c.in), c.out) << testing::PrintToString(c.in);
  }
}

TEST(LineSplitter, KeepsTheUnfinishedRestForTheNextRead) {
  LineSplitter s;
  EXPECT_EQ(s.feed("{\"t\":\"stop\"}\n{\"t\":\"op"), Lines{"{\"t\":\"stop\"}"});
  EXPECT_EQ(s.pending_bytes(), 8u);
  EXPECT_EQ(s.feed("en\"}\n"), Lines{"{\"t\":\"open\"}"});
  EXPECT_EQ(s.pending_bytes(), 0u);
}

TEST(LineSplitter, LineLengthLimit) {
  LineSplitter s;
  const std::string exact(kMaxLineBytes, 'x');
  EXPECT_EQ(s.feed(exact + "\n"), Lines{exact});
  EXPECT_TRUE(s.feed(exact + "x\n").empty());
  // The limit applies after the CR is removed.
  EXPECT_EQ(s.feed(exact + "\r\n"), Lines{exact});
  // Replacement characters count: 200000 bad bytes become 600000 bytes.
  EXPECT_TRUE(s.feed(std::string(200000, '\xFF') + "\n").empty());
}

TEST(LineSplitter, DiscardsAnOverlongUnterminatedRestAndResynchronises) {
  LineSplitter s;
  EXPECT_TRUE(s.feed(std::string(kMaxLineBytes, 'x')).empty());
  EXPECT_EQ(s.pending_bytes(), kMaxLineBytes);  // exactly the limit is kept
  EXPECT_TRUE(s.feed("y").empty());             // 524289 bytes: gone
  EXPECT_EQ(s.pending_bytes(), 0u);
  // The dropped line's tail, up to its LF, goes with it.
  EXPECT_EQ(s.feed("tail\nnext\n"), Lines{"next"});
}

// However the reads cut an overlong line, none of it comes out, and the
// lines after its LF are whole.
TEST(LineSplitter, NoPartOfAnOverlongLineComesOut) {
  const std::string big(kMaxLineBytes, 'x');
  struct Case {
    const char* name;
    std::vector<std::string> feeds;
    Lines out;
  };
  const Case cases[] = {
      {"kept rest overflows, LF in the next feed", {big, "yy", "tail\nafter\n"}, {"after"}},
      {"kept rest overflows, LF in the same feed", {big, "yy\nafter\n"}, {"after"}},
      {"overlong in one feed, LF in the next", {"a\n" + big + "y", "tail\nafter\n"}, {"a", "after"}},
      {"dropped across several feeds", {"a\n" + big + "y", "more", big, "tail", "\nafter\n"}, {"a", "after"}},
      {"the LF alone in the next feed", {big, "y", "\nafter\n"}, {"after"}},
      {"several lines after the LF", {big + "y", "tail\nafter\n\nlast\npart"}, {"after", "last"}},
  };
  for (const Case& c : cases) {
    LineSplitter s;
    Lines got;
    for (const std::string& feed : c.feeds) {
      for (auto& line : s.feed(feed)) got.push_back(line);
    }
    EXPECT_EQ(got, c.out) << c.name;
  }
}

// A read's complete lines are checked as one stretch, in 16-byte blocks; a
// bad sequence anywhere in it, cut by the line's end or not, must rewrite
// its own line and leave the lines around it untouched.
TEST(LineSplitter, ABadSequenceAnywhereInAReadRewritesOnlyItsLine) {
  const std::string good = "{\"text\":\"\xEB\xAC\xB8\xEC\x84\x9C \xEB\xB3\xB4\xEA\xB3\xA0\"}";  // 문서 보고
  const std::string replacement = "\xEF\xBF\xBD";
  struct Bad {
    std::string bytes, rewritten;
  };
  const Bad bads[] = {
      {"\xE1\x80", replacement},                              // cut short
      {"\xF0\x9F\x98", replacement},
      {"\xED\xA0\x80", replacement + replacement + replacement},  // surrogate
      {"\x80", replacement},                                  // stray continuation
  };
  for (const Bad& bad : bads) {
    for (size_t before = 0; before <= 40; ++before) {
      for (const std::string tail : {"", "z"}) {
        const std::string head(before, 'x');
        LineSplitter s;
        const Lines got = s.feed(good + "\n" + head + bad.bytes + tail + "\r\n" + good + "\n");
        EXPECT_EQ(got, (Lines{good, head + bad.rewritten + tail, good}))
            << testing::PrintToString(bad.bytes) << " after " << before;
      }
    }
  }
}

}  // namespace
}  // namespace lumaro
