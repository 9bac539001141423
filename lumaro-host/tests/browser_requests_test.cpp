// What the relay makes of the extension's messages, and what it remembers
// for a host that connects later.
#include "relay/browser_requests.h"
#include "relay/relay_book.h"

#include <gtest/gtest.h>

#include "base/context_cut.h"
#include "ipc/codec.h"

namespace lumaro {
namespace {

const RelayIdentity kMe{4321, 64};

std::optional<Request> from_browser(std::string_view message) { return translate_browser_message(message, kMe); }

TEST(BrowserRequests, HelloBecomesTheRelaysOwnWithTheCleanedBrowserName) {
  struct Case {
    std::string message, exe;
  };
  const Case cases[] = {
      {R"({"t":"hello","browser":"Edge Beta!","pid":7,"bits":32,"exe":"C:\\evil.exe"})", "browser:EdgeBeta"},
      {R"({"t":"hello"})", "browser:browser"},
      {R"({"t":"hello","browser":5})", "browser:browser"},
      {R"({"t":"hello","browser":""})", "browser:"},
      {R"({"t":"hello","browser":"under_score-dash.점"})", "browser:under_score-dash"},
      {R"({"t":"hello","browser":")" + std::string(40, 'E') + R"("})", "browser:" + std::string(32, 'E')},
      {R"({"t":"hello","browser":"a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8 9"})",
       "browser:abcdefghijklmnopqrstuvwxyz012345"},
  };
  for (const auto& c : cases) {
    const auto r = from_browser(c.message);
    ASSERT_TRUE(r) << c.message;
    const auto* hello = std::get_if<HelloRequest>(&*r);
    ASSERT_TRUE(hello) << c.message;
    EXPECT_EQ(hello->exe, c.exe) << c.message;
    EXPECT_EQ(hello->pid, 4321u);
    EXPECT_EQ(hello->bits, 64u);
  }
}

TEST(BrowserRequests, SendContextIsCutAtACharacterBoundaryOutsideIdentifiers) {
  std::string korean;
  while (korean.size() < 40000) korean += "한";  // three bytes each
  SendRequest send{9, "질문", korean, "claude", "sonnet", "munche"};
  const auto r = from_browser(encode(Request{send}));
  ASSERT_TRUE(r);
  const auto& got = std::get<SendRequest>(*r);
  EXPECT_EQ(got.context.size(), 32766u);
  EXPECT_EQ(got.context, korean.substr(0, 32766));
  send.context.resize(32766);
  EXPECT_EQ(encode(*r), encode(Request{send}));  // every other field as sent

  EXPECT_EQ(identifier_safe_cut(std::string(32768, 'a'), 32768).size(), 32768u);
  EXPECT_EQ(identifier_safe_cut("a\xF0\x9F\x98\x80", 4), "a");  // a four-byte emoji is not split

  // Nor an identifier: the host masks only what it sees whole.
  send.context = std::string(32760, ' ') + "alice@example.com";
  const auto mail = from_browser(encode(Request{send}));
  ASSERT_TRUE(mail);
  EXPECT_EQ(std::get<SendRequest>(*mail).context, std::string(32760, ' '));
}

TEST(BrowserRequests, ApplyAndUnusableMessagesAreNotPassedOn) {
  const std::string skipped[] = {
      R"({"t":"apply","w":3,"text":"answer"})",
      "not json",
      "",
      R"({"t":"send","w":1,"text":"\xff"})",  // not UTF-8
      "{\"t\":\"send\",\"text\":\"a\xff\"}",
      R"({"w":1})",
      R"({"t":"SEND","w":1})",
      R"(["t","hello"])",
  };
  for (const auto& m : skipped) EXPECT_FALSE(from_browser(m)) << m;
  // Requests only the extension sends pass unchanged.
  const auto usage = from_browser(R"({"t":"usage","w":4,"provider":"claude"})");
  ASSERT_TRUE(usage);
  EXPECT_EQ(encode(*usage), R"({"provider":"claude","t":"usage","w":4})");
}

TEST(RelayBook, AnnouncesTheLastHelloAndOpenPanelsInOrderOfW) {
  RelayBook book(relay_hello(kMe, "browser"));
  EXPECT_FALSE(book.record(OpenRequest{30, "c"}));
  EXPECT_FALSE(book.record(OpenRequest{10, "a"}));
  EXPECT_FALSE(book.record(OpenRequest{20, "b"}));
  EXPECT_FALSE(book.record(OpenRequest{10, "a2"}));
  EXPECT_FALSE(book.record(CloseRequest{20}));
  EXPECT_FALSE(book.record(SendRequest{10, "q", "", "", "", ""}));

  std::vector<Request> first = book.announce_connection();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(std::get<HelloRequest>(first[0]).exe, "browser:browser");
  EXPECT_EQ(encode(first[1]), encode(Request{OpenRequest{10, "a2"}}));
  EXPECT_EQ(encode(first[2]), encode(Request{OpenRequest{30, "c"}}));

  // Connected: requests pass, and the saved hello replaces the default on the next connection.
  EXPECT_TRUE(book.record(relay_hello(kMe, "Edge")));
  EXPECT_TRUE(book.record(SendRequest{10, "q", "", "", "", ""}));
  book.mark_disconnected();
  EXPECT_FALSE(book.record(StopRequest{10}));
  first = book.announce_connection();
  EXPECT_EQ(std::get<HelloRequest>(first[0]).exe, "browser:Edge");
  EXPECT_EQ(first.size(), 3u);
}

TEST(RelayBook, ClosesEveryOpenPanelOnlyWhenConnected) {
  RelayBook book(relay_hello(kMe, "browser"));
  book.record(OpenRequest{7, "x"});
  book.record(OpenRequest{5, "y"});
  EXPECT_TRUE(book.closing_requests().empty());
  (void)book.announce_connection();
  const std::vector<Request> closes = book.closing_requests();
  ASSERT_EQ(closes.size(), 2u);
  EXPECT_EQ(std::get<CloseRequest>(closes[0]).w, 5u);
  EXPECT_EQ(std::get<CloseRequest>(closes[1]).w, 7u);
}

TEST(RelayBook, HoldsAtMost256PanelsAndIgnoresOpensOnceFull) {
  RelayBook book(relay_hello(kMe, "browser"));
  for (WindowId w = 1; w <= 300; ++w) book.record(OpenRequest{w, "t"});
  book.record(OpenRequest{1, "renamed"});  // full: even a known w is left as it was
  const std::vector<Request> first = book.announce_connection();
  ASSERT_EQ(first.size(), 1u + 256u);
  EXPECT_EQ(encode(first[1]), encode(Request{OpenRequest{1, "t"}}));
  EXPECT_EQ(std::get<OpenRequest>(first.back()).w, 256u);
  book.record(CloseRequest{3});
  book.record(OpenRequest{299, "late"});
  EXPECT_EQ(encode(book.announce_connection().back()), encode(Request{OpenRequest{299, "late"}}));
}

}  // namespace
}  // namespace lumaro
