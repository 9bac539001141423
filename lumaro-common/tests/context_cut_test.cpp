#include "base/context_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaro {
namespace {

TEST(IdentifierSafeCut, NeverEndsInsideAnIdentifierOrALineBreak) {
  struct Case {
    const char* what;
    std::string text;
    std::string limit;  // the front of `text` that max_bytes allows
    std::string sent;
  };
  const Case cases[] = {
      {"fits whole, whatever it ends with", "연락처 010-1234-56", "연락처 010-1234-56", "연락처 010-1234-56"},
      {"phone number", "전화 010-1234-5678 끝", "전화 010-1234-56", "전화 "},
      {"registration number", "번호: 900101-1234567.", "번호: 900101-123456", "번호: "},
      {"e-mail address", "메일 alice@example.com 로", "메일 alice@example.c", "메일 "},
      {"glued to Hangul", "홍길동010-1234-5678", "홍길동010-12", "홍길동"},
      {"digit groups joined by spaces", "카드 4111 1111 1111 1111 끝", "카드 4111 1111 1111 11", "카드 "},
      {"cut on the joining space", "전화 010 1234 5678", "전화 010 1234 ", "전화 "},
      {"cut before the joining space", "전화 010 1234 5678", "전화 010 1234", "전화 "},
      {"a space before letters joins nothing", "번호 12 abc", "번호 12 ab", "번호 12 "},
      {"full-width forms",
       "전화 \xEF\xBC\x90\xEF\xBC\x91\xEF\xBC\x90\xEF\xBC\x8D\xEF\xBC\x91\xEF\xBC\x92",
       "전화 \xEF\xBC\x90\xEF\xBC\x91\xEF\xBC\x90\xEF\xBC\x8D\xEF\xBC\x91", "전화 "},
      {"identifier ends at the cut", "전화 010-1234-5678 끝", "전화 010-1234-5678", "전화 010-1234-5678"},
      {"identifier starts after the cut", "전화 010-1234-5678", "전화 ", "전화 "},
      {"the whole front is one run", "abcdefgh", "abcd", ""},
      {"identifier before a character cut in half", "abc가나", "abc\xEA\xB0", "abc"},
      {"CR of a pair goes with its LF", "ab\r\ncd", "ab\r", "ab"},
      {"a lone CR stays", "ab\rcd", "ab\r", "ab\r"},
      {"character boundary", "가나", "가\xEB\x82", "가"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.text.compare(0, c.limit.size(), c.limit), 0) << c.what;
    EXPECT_EQ(identifier_safe_cut(c.text, c.limit.size()), c.sent) << c.what;
  }
}

}  // namespace
}  // namespace lumaro
