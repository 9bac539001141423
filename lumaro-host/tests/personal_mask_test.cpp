#include "mask/personal_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumaro {
namespace {

std::string masked(std::string_view text) {
  PersonalMasker masker;
  MaskCounts counts;
  return masker.mask(text, counts);
}

struct Case {
  const char* text;
  const char* want;  // the text as sent
};

void check_table(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(masked(c.text), c.want) << c.text;
}

TEST(PersonalMask, RegistrationNumbers) {
  check_table({
      {"번호 900101-1234567 확인", "번호 [주민등록번호1] 확인"},
      {"9001011234567", "[주민등록번호1]"},
      {"(000229-4234567)", "([주민등록번호1])"},           // 2000 was a leap year
      {"900101-5234567", "[외국인등록번호1]"},
      {"051231-8123456", "[외국인등록번호1]"},
      // A number issued since October 2020 has no check digit to pass.
      {"201015-3999999", "[주민등록번호1]"},
      // Not a real date, or no valid sex/century digit.
      {"900230-1234567", "900230-1234567"},
      {"010229-3234567", "010229-3234567"},
      {"901301-1234567", "901301-1234567"},
      {"900101-9234567", "900101-9234567"},
      {"900101-0234567", "900101-0234567"},
      // Inside longer runs or codes.
      {"19001011234567", "19001011234567"},
      {"900101-12345678", "900101-12345678"},
      {"A900101-1234567", "A900101-1234567"},
      {"900101-1234567-1", "900101-1234567-1"},
  });
}

TEST(PersonalMask, PhoneNumbers) {
  check_table({
      {"연락처 010-1234-5678.", "연락처 [전화번호1]."},
      {"01012345678", "[전화번호1]"},
      {"010 1234 5678", "[전화번호1]"},
      {"010.1234.5678", "[전화번호1]"},
      {"011-234-5678", "[전화번호1]"},
      {"02-123-4567", "[전화번호1]"},
      {"02-1234-5678", "[전화번호1]"},
      {"031-123-4567", "[전화번호1]"},
      {"070-1234-5678", "[전화번호1]"},
      {"+82 10-1234-5678", "[전화번호1]"},
      {"+82-10-1234-5678", "[전화번호1]"},
      {"+82 10 1234 5678", "[전화번호1]"},
      {"+821012345678", "[전화번호1]"},
      {"+82 2-123-4567", "[전화번호1]"},
      {"전화:010-1234-5678,팩스:02-123-4567", "전화:[전화번호1],팩스:[전화번호2]"},
      {"총 3 010-1234-5678", "총 3 [전화번호1]"},
      // Look-alikes.
      {"010-123-4567", "010-123-4567"},  // 010 always has four middle digits
      {"2024-12-31", "2024-12-31"},
      {"099-123-4567", "099-123-4567"},
      {"123-1234-5678", "123-1234-5678"},
      {"주문 2024010-1234-5678", "주문 2024010-1234-5678"},
      {"12301012345678", "12301012345678"},
      {"010-1234-56789", "010-1234-56789"},
      {"0212345678", "0212345678"},
      {"010-1234-5678-9", "010-1234-5678-9"},
      {"1,010,123,456원", "1,010,123,456원"},
      {"+83 10-1234-5678", "+83 10-1234-5678"},
  });
}

TEST(PersonalMask, CardNumbers) {
  check_table({
      {"카드 4111-1111-1111-1111", "카드 [카드번호1]"},
      {"4111 1111 1111 1111", "[카드번호1]"},
      {"4111111111111111", "[카드번호1]"},
      {"3782-822463-10005", "[카드번호1]"},
      {"378282246310005", "[카드번호1]"},
      {"9410-1234-5678-9010", "[카드번호1]"},
      // Luhn fails, mixed joints, wrong grouping, longer run.
      {"4111-1111-1111-1112", "4111-1111-1111-1112"},
      {"4111-1111 1111-1111", "4111-1111 1111-1111"},
      {"41111-111-1111-1111", "41111-111-1111-1111"},
      {"41111111111111111", "41111111111111111"},
      {"1111-1111-1111-1111", "1111-1111-1111-1111"},
  });
}

TEST(PersonalMask, AccountNumbersOnlyBesideABankWord) {
  check_table({
      {"국민은행 123-45-678901 홍길동", "국민은행 [계좌번호1] 홍길동"},
      {"입금 계좌: 110-123-456789", "입금 계좌: [계좌번호1]"},
      {"예금주 홍길동 3333-01-1234567", "예금주 홍길동 [계좌번호1]"},
      {"농협 3021234567891", "농협 [계좌번호1]"},
      // No bank word on the line (one on the next line does not count).
      {"번호 110-123-456789\n은행", "번호 110-123-456789\n은행"},
      {"관리번호 3021234567891", "관리번호 3021234567891"},
      // Bank word, but not an account's length or shape.
      {"은행 2024-12-31 방문", "은행 2024-12-31 방문"},
      {"은행 수수료 1,234,567원", "은행 수수료 1,234,567원"},
      {"은행 123-4-56789012", "은행 123-4-56789012"},
      {"은행 123456789012345", "은행 123456789012345"},
  });
}

TEST(PersonalMask, EmailPassportLicenseBusiness) {
  check_table({
      {"메일 hong.gildong+tax@example.co.kr 로", "메일 [이메일1] 로"},
      {"<a_b@mail.go.kr>.", "<[이메일1]>."},
      {"user@localhost", "user@localhost"},
      {"@example.com", "@example.com"},
      {"a@b.c", "a@b.c"},
      {"여권 M12345678", "여권 [여권번호1]"},
      {"여권 M123A4567", "여권 [여권번호1]"},
      {"S12345678,R87654321", "[여권번호1],[여권번호2]"},
      {"X12345678", "X12345678"},
      {"AM12345678", "AM12345678"},
      {"M1234567", "M1234567"},
      {"M123456789", "M123456789"},
      {"면허 11-23-456789-01", "면허 [운전면허번호1]"},
      {"28-01-123456-99", "[운전면허번호1]"},
      {"30-23-456789-01", "30-23-456789-01"},
      {"11-23-45678-01", "11-23-45678-01"},
      {"사업자 123-45-67891", "사업자 [사업자등록번호1]"},
      {"220-81-12341", "[사업자등록번호1]"},
      {"123-45-67890", "123-45-67890"},  // wrong check digit
      {"1234567891", "1234567891"},      // only in its usual spelling
  });
}

TEST(PersonalMask, LookAlikesStay) {
  check_table({
      {"2024-12-31", "2024-12-31"},
      {"2024.12.31.", "2024.12.31."},
      {"1,234,567원", "1,234,567원"},
      {"12,345,678,901,234원", "12,345,678,901,234원"},
      {"행정안전부-1234", "행정안전부-1234"},
      {"교육부-2024-123456", "교육부-2024-123456"},
      {"문서번호 기획과-1234(2024. 12. 31.)", "문서번호 기획과-1234(2024. 12. 31.)"},
      {"제2024-123호", "제2024-123호"},
      {"우편번호 04524", "우편번호 04524"},
      {"v1.2.3 build 20241231", "v1.2.3 build 20241231"},
      {"ISBN 978-89-1234-567-8", "ISBN 978-89-1234-567-8"},
      {"0101234567890123456789", "0101234567890123456789"},
  });
}

TEST(PersonalMask, SameValueKeepsItsPlaceholderAcrossCalls) {
  PersonalMasker masker;
  MaskCounts first;
  EXPECT_EQ(masker.mask("010-1111-2222 와 010-3333-4444 와 010-1111-2222", first),
            "[전화번호1] 와 [전화번호2] 와 [전화번호1]");
  EXPECT_EQ(first.by_kind[static_cast<size_t>(PersonalKind::phone)], 3u);
  MaskCounts second;
  EXPECT_EQ(masker.mask("900101-1234567 그리고 010-3333-4444", second), "[주민등록번호1] 그리고 [전화번호2]");
  EXPECT_EQ(mask_note(second), "개인정보 2건 가리고 보냄 (주민등록번호 1, 전화번호 1)");
  EXPECT_EQ(masker.size(), 3u);
}

TEST(PersonalMask, NoteAndLogCountsOnly) {
  MaskCounts none;
  EXPECT_EQ(mask_note(none), "");
  MaskCounts c;
  c.by_kind[static_cast<size_t>(PersonalKind::resident)] = 1;
  c.by_kind[static_cast<size_t>(PersonalKind::phone)] = 2;
  EXPECT_EQ(mask_note(c), "개인정보 3건 가리고 보냄 (주민등록번호 1, 전화번호 2)");
  EXPECT_EQ(mask_log_counts(c), "주민등록번호 1, 전화번호 2");
}

TEST(PersonalMask, ValuesBeyondTheCapAreMaskedWithoutANumber) {
  PersonalMasker masker;
  MaskCounts counts;
  std::string text;
  for (size_t i = 0; i <= kMaxMaskedValues; ++i) {
    text += 'M';  // appended piece by piece: GCC 12 -O3 warns wrongly about "M" + string
    text += std::to_string(10000000 + i);
    text += '\n';
  }
  const std::string out = masker.mask(text, counts);
  EXPECT_EQ(counts.total(), kMaxMaskedValues + 1);
  EXPECT_EQ(masker.size(), kMaxMaskedValues);
  EXPECT_NE(out.find("[여권번호1000]\n[여권번호]\n"), std::string::npos);
  EXPECT_EQ(restore_placeholders(masker, "[여권번호]"), "[여권번호]");
  EXPECT_EQ(restore_placeholders(masker, "[여권번호1000]"), "M10000999");
}

// ---- restore ------------------------------------------------------------------

PersonalMasker table_of(std::string_view text) {
  PersonalMasker masker;
  MaskCounts counts;
  masker.mask(text, counts);
  return masker;
}

TEST(PlaceholderRestore, WholeTextAndInventedPlaceholders) {
  const PersonalMasker t = table_of("900101-1234567 010-1234-5678 a@b.kr");
  EXPECT_EQ(restore_placeholders(t, "[주민등록번호1]님 [전화번호1], [이메일1]"),
            "900101-1234567님 010-1234-5678, a@b.kr");
  // Never issued, malformed, or not a placeholder at all.
  for (const char* same : {"[전화번호2]", "[카드번호1]", "[전화번호0]", "[전화번호01]", "[전화번호]", "[전화번호12345]",
                           "[전화번호1", "[[전화번호", "[주민", "[]", "[ 전화번호1]", "배열 a[1]"}) {
    EXPECT_EQ(restore_placeholders(t, same), same);
  }
  EXPECT_EQ(restore_placeholders(t, "[[전화번호1]]"), "[010-1234-5678]");
}

// Every way of cutting the answer into two or three pieces gives the same
// text as restoring it whole.
TEST(PlaceholderRestore, EverySplitPositionComesBackWhole) {
  const PersonalMasker t = table_of("900101-1234567 010-1234-5678 M12345678");
  const std::string answer = "앞 [주민등록번호1] 그리고 [전화번호1][여권번호1] [전화번호9] 끝[";
  const std::string want = "앞 900101-1234567 그리고 010-1234-5678M12345678 [전화번호9] 끝[";
  ASSERT_EQ(restore_placeholders(t, answer), want);
  for (size_t a = 0; a <= answer.size(); ++a) {
    for (size_t b = a; b <= answer.size(); ++b) {
      StreamRestorer r(t);
      std::string out = r.push(std::string_view(answer).substr(0, a));
      out += r.push(std::string_view(answer).substr(a, b - a));
      out += r.push(std::string_view(answer).substr(b));
      out += r.flush();
      ASSERT_EQ(out, want) << a << " " << b;
    }
  }
}

TEST(PlaceholderRestore, HoldsBackOnlyWhatMayStillBecomeAPlaceholder) {
  const PersonalMasker t = table_of("010-1234-5678");
  StreamRestorer r(t);
  EXPECT_EQ(r.push("번호는 [전화"), "번호는 ");
  EXPECT_EQ(r.push("번호1] 입니다 [참고"), "010-1234-5678 입니다 [참고");
  EXPECT_EQ(r.push("[전화번호1234"), "");
  EXPECT_EQ(r.push("5"), "[전화번호12345");
  EXPECT_EQ(r.push("[이메"), "");
  EXPECT_EQ(r.flush(), "[이메");
  // A long run of brackets holds back at most one placeholder's length.
  StreamRestorer many(t);
  EXPECT_EQ(many.push(std::string(1000, '[')), std::string(999, '['));
}

}  // namespace
}  // namespace lumaro
