// The host's Hangul steps over a scripted command channel: which commands
// they send with which limits, and what the panel is told.
#include "hwp/hangul_steps.h"

#include <gtest/gtest.h>

#include "base/overloaded.h"
#include "hwp/doc_text.h"
#include "log/log.h"

namespace lumaro {
namespace {

struct Sent {
  std::string what;
  uint32_t limit_ms;
};

std::string describe(const HwpCommand& c) {
  return std::visit(Overloaded{
                        [](const cmd::Status&) -> std::string { return "Status"; },
                        [](const cmd::ReadSelection&) -> std::string { return "ReadSelection"; },
                        [](const cmd::ReadParagraph&) -> std::string { return "ReadParagraph"; },
                        [](const cmd::InsertAtCursor& i) { return "Insert " + i.text; },
                        [](const cmd::ReplaceSelection& r) { return "Replace " + r.text; },
                        [](const cmd::CreateTable& t) {
                          return "Table " + std::to_string(t.rows) + "x" + std::to_string(t.cols) + " " +
                                 t.cells[0][0];
                        },
                    },
                    c);
}

// Answers each command with the next scripted reply.
class Script {
 public:
  explicit Script(std::vector<HwpResult<HwpReply>> replies) : replies_(std::move(replies)) {}
  HwpCaller caller() {
    return [this](const HwpCommand& c, uint32_t limit) -> HwpResult<HwpReply> {
      sent.push_back({describe(c), limit});
      if (replies_.empty()) return HwpError{HwpErrorKind::Com, "script ended", std::nullopt};
      auto r = std::move(replies_.front());
      replies_.erase(replies_.begin());
      return r;
    };
  }
  std::vector<Sent> sent;

 private:
  std::vector<HwpResult<HwpReply>> replies_;
};

reply::StatusInfo status(std::optional<std::string> path, std::optional<int32_t> pages = 3) {
  reply::StatusInfo s;
  s.path = std::move(path);
  s.page_count = pages;
  return s;
}

TEST(HangulSteps, StatusLine) {
  EXPECT_EQ(status_line(status("C:\\docs\\a.hwp")), "한글 연결됨 · a.hwp · 3쪽");
  EXPECT_EQ(status_line(status("C:\\docs\\a.hwp", 0)), "한글 연결됨 · a.hwp");
  EXPECT_EQ(status_line(status("/x/b.hwp", std::nullopt)), "한글 연결됨 · b.hwp");
  EXPECT_EQ(status_line(status(std::nullopt, 2)), "한글 연결됨 · 저장 전 문서 · 2쪽");
  EXPECT_EQ(status_line(status("C:\\docs\\")), "한글 연결됨 · 저장 전 문서 · 3쪽");
  EXPECT_EQ(hangul_status_step(nullptr).text, "한글 연결 실패");
  Script busy({HwpError{HwpErrorKind::Busy, "x", std::nullopt}});
  const auto call = busy.caller();
  const auto out = hangul_status_step(&call);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.text, "한글 연결 실패 · 한글이 작업 중입니다. 열린 대화상자를 닫고 다시 시도하십시오.");
  EXPECT_EQ(busy.sent.at(0).limit_ms, 3000u);
}

// A context too long to send whole is cut on a character boundary and never
// inside an identifier (the host masks only identifiers it sees whole); the
// read records the characters that really went and the whole text it read.
TEST(HangulSteps, ReadCutsLongTextsOutsideIdentifiers) {
  std::string front;  // 32760 bytes of words
  while (front.size() < 32760) front += "가나다 ";
  std::string syllables;
  for (int i = 0; i < 13334; ++i) syllables += "가";
  struct Case {
    const char* what;
    std::string text;
    bool selection;
    std::string sent;
  };
  const Case cases[] = {
      {"syllables", syllables, true, syllables.substr(0, 32766)},
      {"phone number", front + "010-1234-5678 끝", true, front},
      {"registration number", front + "900101-1234567", true, front},
      {"e-mail address", front + "alice@example.com", false, front},
      {"identifier ending before the edge", front + "0-1 가나다라마바사", false, front + "0-1 가"},
  };
  for (const Case& c : cases) {
    Script s({HwpReply{status("C:\\a.hwp")}, HwpReply{reply::SelectionText{c.selection ? c.text : "", "scan", c.selection}},
              HwpReply{reply::ParagraphText{c.text, 0, 0, 0, true}}});
    const auto call = s.caller();
    auto out = hangul_read_step(&call);
    ASSERT_TRUE(out) << c.what;
    const size_t chars = char_count(c.sent);
    EXPECT_EQ(out->context, c.sent) << c.what;
    EXPECT_EQ(out->note, std::string(c.selection ? "선택 영역 " : "현재 문단 ") + std::to_string(chars) +
                             "자 함께 보냄 (길어서 앞부분만)")
        << c.what;
    EXPECT_EQ(out->snapshot, "C:\\a.hwp");
    EXPECT_EQ(out->selection, c.selection);
    EXPECT_EQ(out->cut_after, chars) << c.what;
    EXPECT_EQ(out->fingerprint, read_fingerprint(c.text)) << c.what;
  }

  Script whole({HwpReply{status("C:\\a.hwp")}, HwpReply{reply::SelectionText{"가나", "scan", true}}});
  const auto call2 = whole.caller();
  auto out2 = hangul_read_step(&call2);
  ASSERT_TRUE(out2);
  EXPECT_EQ(out2->context, "가나");
  EXPECT_EQ(out2->cut_after, std::nullopt);
  EXPECT_EQ(out2->fingerprint, read_fingerprint("가나"));
}

// A selection read only in part is never replaced whole: the tail the answer
// never saw would go. A cut paragraph read is applied at the caret as ever,
// which deletes nothing.
TEST(HangulSteps, ApplyKeepsTheUnsentTailOfACutSelection) {
  const std::string refused =
      "선택 영역이 길어 앞부분 10922자만 보냈으므로 적용하지 않았습니다. 선택 영역 전체를 바꾸면 보내지 않은 "
      "뒷부분이 지워집니다. 더 짧게 선택해 다시 요청하십시오.";
  struct Case {
    std::string answer;
    DocumentRead read;
    std::vector<std::string> sent;
    bool applied;
  };
  const Case cases[] = {
      {"고친 글", {"C:\\a.hwp", true, 10922}, {"Status"}, false},
      {"|a|b|\n|-|-|\n|1|2|", {"C:\\a.hwp", true, 10922}, {"Status"}, false},
      {"고친 글", {"C:\\a.hwp", false, 10922}, {"Status", "Insert 고친 글"}, true},
      {"고친 글", {"C:\\a.hwp", true, std::nullopt}, {"Status", "Replace 고친 글"}, true},
  };
  for (const auto& c : cases) {
    Script s({HwpReply{status("C:\\a.hwp")}, HwpReply{reply::Inserted{{}, 4, 1}}});
    const auto call = s.caller();
    const std::string note = hangul_apply_step(&call, c.answer, {c.read});
    std::vector<std::string> sent;
    for (auto& x : s.sent) sent.push_back(x.what);
    EXPECT_EQ(sent, c.sent) << c.answer;
    if (c.applied) {
      EXPECT_NE(note, refused);
    } else {
      EXPECT_EQ(note, refused);
    }
  }
}

TEST(HangulSteps, ReadFallsBackToTheParagraphAndToNothing) {
  {
    Script s({HwpReply{status(std::nullopt)}, HwpReply{reply::SelectionText{}},
              HwpReply{reply::ParagraphText{"문단 글", 0, 1, 2, true}}});
    const auto call = s.caller();
    auto read = hangul_read_step(&call).value();
    EXPECT_EQ(read.context, "문단 글");
    EXPECT_EQ(read.note, "현재 문단 4자 함께 보냄");
    EXPECT_FALSE(read.selection);
    EXPECT_EQ(read.snapshot, std::nullopt);
    ASSERT_EQ(s.sent.size(), 3u);
    EXPECT_EQ(s.sent[1].limit_ms, 5000u);
  }
  {
    // A blank selection is sent without context or note; a failed paragraph
    // read is not a failure of the question.
    Script s({HwpReply{status("a")}, HwpReply{reply::SelectionText{" \n", "scan", true}}});
    const auto call = s.caller();
    auto read = hangul_read_step(&call).value();
    EXPECT_EQ(read.context, "");
    EXPECT_EQ(read.note, "");
    EXPECT_FALSE(read.selection);
    EXPECT_EQ(s.sent.size(), 2u);
  }
  {
    Script s({HwpReply{status("a")}, HwpReply{reply::SelectionText{}},
              HwpError{HwpErrorKind::Timeout, "t", std::nullopt}});
    const auto call = s.caller();
    EXPECT_EQ(hangul_read_step(&call).value().context, "");
  }
  {
    Script s({HwpError{HwpErrorKind::NotFound, "x", std::nullopt}});
    const auto call = s.caller();
    EXPECT_EQ(hangul_read_step(&call).error().text,
              "실행 중인 한글을 찾지 못했습니다. 한글과 Lumaro 의 권한 수준이 같은지 확인하십시오.");
  }
}

TEST(HangulSteps, ApplyChoosesTableOrTextAndReportsUndoSteps) {
  const HwpError no_selection{HwpErrorKind::NoSelection, "선택 영역이 없음", std::nullopt};
  struct Case {
    std::string answer;
    bool selection;
    std::vector<HwpResult<HwpReply>> replies;
    std::vector<std::string> sent;
    std::string note;
  };
  std::vector<Case> cases;
  cases.push_back({"| 이름 | 값 |\n|---|---|\n| a | 1 |", true,
                   {HwpReply{status("C:\\a.hwp")}, HwpReply{reply::TableCreated{{"n"}, 2, 2, 4, 5}}},
                   {"Status", "Table 2x2 이름"},
                   "표를 만들었습니다. 한글의 실행 취소(Ctrl+Z) 5회로 되돌릴 수 있습니다."});
  cases.push_back({"```\n새 글\n```", true,
                   {HwpReply{status("C:\\a.hwp")}, HwpReply{reply::Inserted{{}, 2, 1}}},
                   {"Status", "Replace 새 글"},
                   "선택 영역을 교체했습니다. 한글의 실행 취소(Ctrl+Z) 1회로 되돌릴 수 있습니다."});
  cases.push_back({"새 글", true,
                   {HwpReply{status("C:\\a.hwp")}, no_selection, HwpReply{reply::Inserted{{}, 2, 1}}},
                   {"Status", "Replace 새 글", "Insert 새 글"},
                   "선택이 풀려 커서 위치에 넣었습니다. 한글의 실행 취소(Ctrl+Z) 1회로 되돌릴 수 있습니다."});
  cases.push_back({"a | b\nc | d", false,
                   {HwpReply{status("C:\\a.hwp")}, HwpReply{reply::Inserted{{}, 11, 1}}},
                   {"Status", "Insert a | b\nc | d"},
                   "커서 위치에 넣었습니다. 한글의 실행 취소(Ctrl+Z) 1회로 되돌릴 수 있습니다."});
  cases.push_back({"새 글", false, {HwpReply{status("C:\\b.hwp")}}, {"Status"},
                   "보낼 내용이 올바르지 않습니다. (문서가 바뀌었습니다. 다시 요청하십시오.)"});
  cases.push_back({"  \n ", false, {HwpReply{status("C:\\a.hwp")}}, {"Status"},
                   "보낼 내용이 올바르지 않습니다. (반영할 글이 없음)"});
  std::string tall = "|a|\n|-|\n";
  for (int i = 0; i < 200; ++i) tall += "|r|\n";
  cases.push_back({tall, false, {HwpReply{status("C:\\a.hwp")}, HwpReply{reply::Inserted{{}, 9, 1}}},
                   {"Status", "Insert " + tall.substr(0, tall.size() - 1)},
                   "커서 위치에 넣었습니다. 한글의 실행 취소(Ctrl+Z) 1회로 되돌릴 수 있습니다."});
  for (auto& c : cases) {
    Script s(std::move(c.replies));
    const auto call = s.caller();
    EXPECT_EQ(hangul_apply_step(&call, c.answer, {DocumentRead{"C:\\a.hwp", c.selection}}), c.note) << c.answer;
    std::vector<std::string> sent;
    for (auto& x : s.sent) sent.push_back(x.what);
    EXPECT_EQ(sent, c.sent) << c.answer;
  }
}

TEST(HangulSteps, ApplySnapshotComparisonAndTableLimit) {
  Script s({HwpReply{status(std::nullopt)}, HwpReply{reply::TableCreated{{}, 3, 4, 12, 13}}});
  const auto call = s.caller();
#ifndef _WIN32
  (void)take_captured_log_lines();
#endif
  const std::string table = "|a|b|c|d|\n|-|-|-|-|\n|1|2|3|4|\n|5|6|7|8|";
  EXPECT_EQ(hangul_apply_step(&call, table, {DocumentRead{}}),
            "표를 만들었습니다. 한글의 실행 취소(Ctrl+Z) 13회로 되돌릴 수 있습니다.");
  ASSERT_EQ(s.sent.size(), 2u);
  EXPECT_EQ(s.sent[1].limit_ms, 4800u);
#ifndef _WIN32  // the native builds keep logged lines in memory
  EXPECT_EQ(take_captured_log_lines().back(), "한글 적용 " + std::to_string(table.size()) + "자");
#endif

  Script absent({HwpReply{status(std::nullopt)}});
  const auto call2 = absent.caller();
  EXPECT_EQ(hangul_apply_step(&call2, "x", {DocumentRead{"C:\\a.hwp", false}}),
            "보낼 내용이 올바르지 않습니다. (문서가 바뀌었습니다. 다시 요청하십시오.)");
}

// An answer that may belong to several reads (the same text answered twice)
// goes into the document one of them was read from, the way that one read.
TEST(HangulSteps, ApplyTakesTheReadOfTheDocumentItFinds) {
  const std::string changed = "보낼 내용이 올바르지 않습니다. (문서가 바뀌었습니다. 다시 요청하십시오.)";
  const std::vector<DocumentRead> reads{{"C:\\b.hwp", false}, {"C:\\a.hwp", true}};
  struct Case {
    std::optional<std::string> open;  // the document Hangul has open at the apply
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"C:\\a.hwp", {"Status", "Replace 답"}},
      {"C:\\b.hwp", {"Status", "Insert 답"}},
      {"C:\\c.hwp", {"Status"}},
      {std::nullopt, {"Status"}},
  };
  for (const auto& c : cases) {
    Script s({HwpReply{status(c.open)}, HwpReply{reply::Inserted{{}, 1, 1}}});
    const auto call = s.caller();
    const std::string note = hangul_apply_step(&call, "답", reads);
    std::vector<std::string> sent;
    for (auto& x : s.sent) sent.push_back(x.what);
    EXPECT_EQ(sent, c.sent) << c.open.value_or("(unsaved)");
    EXPECT_EQ(note == changed, c.sent.size() == 1) << note;
  }
}

// An answer is written only while the part of the document its question
// read still holds the text read: another document never saved (whose path
// compares equal), an edited selection or paragraph, or a selection made
// since gets a refusal and no write. A selection cleared since gets the
// answer at the caret, which deletes nothing.
TEST(HangulSteps, ApplyWritesOnlyWhereTheReadTextStillStands) {
  const std::string changed = kChangedPartNote;
  const DocumentRead selection{std::nullopt, true, std::nullopt, read_fingerprint("고칠 글")};
  const DocumentRead paragraph{std::nullopt, false, std::nullopt, read_fingerprint("문단 글")};
  const HwpError busy{HwpErrorKind::Busy, "x", std::nullopt};
  const HwpError no_selection{HwpErrorKind::NoSelection, "선택 영역이 없음", std::nullopt};
  const HwpError selected{HwpErrorKind::Unsupported, "선택 영역이 있음. 선택 영역 읽기를 사용", std::nullopt};
  const HwpReply inserted{reply::Inserted{{}, 1, 1}};
  struct Case {
    const char* what;
    DocumentRead read;
    std::string answer;
    std::vector<HwpResult<HwpReply>> replies;  // after the status
    std::vector<std::string> sent;             // after the status
    std::string note;                          // its start
  };
  std::vector<Case> cases;
  cases.push_back({"selection unchanged", selection, "답", {HwpReply{reply::SelectionText{"고칠 글", "scan", true}}, inserted},
                   {"ReadSelection", "Replace 답"}, "선택 영역을 교체했습니다."});
  cases.push_back({"selection on other text", selection, "답", {HwpReply{reply::SelectionText{"다른 글", "scan", true}}},
                   {"ReadSelection"}, changed});
  cases.push_back({"selection one space longer", selection, "답",
                   {HwpReply{reply::SelectionText{"고칠  글", "scan", true}}}, {"ReadSelection"}, changed});
  cases.push_back({"table over a changed selection", selection, "|a|b|\n|-|-|\n|1|2|",
                   {HwpReply{reply::SelectionText{"다른 글", "scan", true}}}, {"ReadSelection"}, changed});
  cases.push_back({"selection cleared", selection, "답",
                   {HwpReply{reply::SelectionText{}}, no_selection, inserted},
                   {"ReadSelection", "Replace 답", "Insert 답"}, "선택이 풀려 커서 위치에 넣었습니다."});
  cases.push_back({"selection unreadable", selection, "답", {busy}, {"ReadSelection"}, user_message(busy)});
  cases.push_back({"paragraph unchanged", paragraph, "답",
                   {HwpReply{reply::ParagraphText{"문단 글", 0, 3, 1, true}}, inserted},
                   {"ReadParagraph", "Insert 답"}, "커서 위치에 넣었습니다."});
  cases.push_back({"paragraph edited", paragraph, "답", {HwpReply{reply::ParagraphText{"문단 글 더", 0, 3, 1, true}}},
                   {"ReadParagraph"}, changed});
  cases.push_back({"caret not put back", paragraph, "답", {HwpReply{reply::ParagraphText{"문단 글", 0, 3, 1, false}}},
                   {"ReadParagraph"}, changed});
  cases.push_back({"selection made since", paragraph, "답", {selected}, {"ReadParagraph"}, changed});
  cases.push_back({"no context read", DocumentRead{}, "답", {inserted}, {"Insert 답"}, "커서 위치에 넣었습니다."});
  for (auto& c : cases) {
    c.replies.insert(c.replies.begin(), HwpReply{status(std::nullopt)});
    Script s(std::move(c.replies));
    const auto call = s.caller();
    const std::string note = hangul_apply_step(&call, c.answer, {c.read});
    EXPECT_EQ(note.substr(0, c.note.size()), c.note) << c.what << ": " << note;
    std::vector<std::string> sent;
    for (size_t i = 1; i < s.sent.size(); ++i) {
      sent.push_back(s.sent[i].what);
      if (sent.back().rfind("Read", 0) == 0) {
        EXPECT_EQ(s.sent[i].limit_ms, 5000u) << c.what;
      }
    }
    EXPECT_EQ(sent, c.sent) << c.what;
  }
}

// An answer no kept read is known to have asked for goes nowhere: Hangul is
// not even asked which document is open.
TEST(HangulSteps, ApplyWithoutAReadWritesNothing) {
  Script s({HwpReply{status(std::nullopt)}, HwpReply{reply::Inserted{{}, 1, 1}}});
  const auto call = s.caller();
  EXPECT_EQ(hangul_apply_step(&call, "답", {}), kUnknownAnswerNote);
  EXPECT_TRUE(s.sent.empty());
}

}  // namespace
}  // namespace lumaro
