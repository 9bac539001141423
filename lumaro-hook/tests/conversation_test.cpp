#include "conversation/conversation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "conversation/question.h"
#include "ipc/answer_notes.h"

namespace lumaro::hook {
namespace {

TEST(Question, PresetsTextAndEcho) {
  const struct {
    const char* input;
    size_t preset;
    std::optional<Question> want;
  } cases[] = {
      {"  ", 0, std::nullopt},
      {"", 7, std::nullopt},
      {" 요약해 줘 \n", 0, Question{"요약해 줘", "요약해 줘", ""}},
      {"", 2, Question{"문체 규칙 정리", "문체 규칙 정리", "munche"}},
      {"이 문단", 1, Question{"이 문단", "[개조식 변환] 이 문단", "gaejosik"}},
      {"개조식 변환", 1, Question{"개조식 변환", "개조식 변환", "gaejosik"}},
      {"", 3, Question{"○ 문장 + ► 시사점 서술 폼", "○ 문장 + ► 시사점 서술 폼", "sisajeom"}},
  };
  for (const auto& c : cases) {
    const std::optional<Question> got = prepare_question(c.input, c.preset);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.input << " / " << c.preset;
    if (!got) continue;
    EXPECT_EQ(got->text, c.want->text);
    EXPECT_EQ(got->echo, c.want->echo);
    EXPECT_EQ(got->preset_id, c.want->preset_id);
  }
}

TEST(Question, ContextLineSaysWhereFromHowLongAndWhetherCut) {
  const struct {
    ContextSource source;
    const char* text;
    bool cut;
    const char* line;
  } cases[] = {
      {ContextSource::whole_document, "첫 줄\r\n둘", false, "문서 전체 6자 함께 보냄"},
      {ContextSource::selection, "가나", false, "선택 영역 2자 함께 보냄"},
      {ContextSource::whole_document, "가나다", true, "문서 전체 3자 함께 보냄 (길어서 앞부분만)"},
      {ContextSource::selection, "x", true, "선택 영역 1자 함께 보냄 (길어서 앞부분만)"},
      {ContextSource::none, "", false, ""},
  };
  for (const auto& c : cases) {
    EditContext context;
    context.source = c.source;
    context.text = c.text;
    context.cut = c.cut;
    EXPECT_EQ(context_line(context), c.line) << c.text;
  }
}

TEST(AnswerBuffer, RetractDropsCharactersAndTheSeparatorsOfEmptiedBlocks) {
  const struct {
    size_t retract;
    const char* left;
  } cases[] = {
      {0, "첫 블록\n둘째"}, {1, "첫 블록\n둘"}, {2, "첫 블록"}, {3, "첫 블"}, {6, ""}, {100, ""},
  };
  for (const auto& c : cases) {
    AnswerBuffer b;
    b.add("첫 블록", true);
    b.add("둘", true);
    b.add("째", false);
    b.retract(c.retract);
    EXPECT_EQ(b.text(), c.left) << c.retract;
    // What is left keeps growing the normal way.
    b.add("x", true);
    EXPECT_EQ(b.text(), std::string(c.left).empty() ? "x" : std::string(c.left) + "\nx") << c.retract;
  }
}

std::vector<Append> text(Conversation& c, const char* t, bool new_block) { return c.on_text(t, new_block); }

TEST(Conversation, TranscriptBlocksFollowTextToolsAndNotes) {
  Conversation c(TargetKind::EditControl);
  c.question_sent(EditContext{"문서", 7, 0, 0, ContextSource::whole_document}, 1);
  EXPECT_TRUE(c.busy());
  // new=false at the start still opens a block; later ones continue it.
  EXPECT_EQ(text(c, "가", false), (std::vector<Append>{{"가", Style::answer, true}}));
  EXPECT_EQ(text(c, "나", false), (std::vector<Append>{{"나", Style::answer, false}}));
  EXPECT_EQ(c.on_tool("read_document", ""), (std::vector<Append>{{" ⚙ read_document ", Style::tool, true}}));
  EXPECT_EQ(text(c, "다", false), (std::vector<Append>{{"다", Style::answer, true}}));
  EXPECT_EQ(c.on_tool("search", "q=1"), (std::vector<Append>{{" ⚙ search  q=1 ", Style::tool, true}}));
  EXPECT_EQ(c.on_note("§"), std::vector<Append>{});
  EXPECT_EQ(c.on_note("§model:x"), std::vector<Append>{});
  EXPECT_EQ(c.on_note("a"), (std::vector<Append>{{"a", Style::note, true}}));
  EXPECT_EQ(text(c, "라", false), (std::vector<Append>{{"라", Style::answer, true}}));
  EXPECT_EQ(c.answer(), "가나\n다\n라");
  const DoneOutcome done = c.on_done("");
  EXPECT_FALSE(c.busy());
  EXPECT_TRUE(done.appends.empty());
  EXPECT_TRUE(done.offer_link);
}

TEST(Conversation, RetriedAnswerAppliesOnlyTheFinalText) {
  Conversation c(TargetKind::EditControl);
  c.question_sent(EditContext{"문서", 7, 0, 0, ContextSource::whole_document}, 1);
  // The host's items for a stream abandoned twice, then answered.
  text(c, "Partial answer", true);
  EXPECT_TRUE(c.on_note(retract_note(14)).empty());
  EXPECT_EQ(c.on_note(kRetractedNotice).size(), 1u);
  text(c, "Partial answer", true);
  c.on_note(retract_note(14));
  c.on_note(kRetractedNotice);
  text(c, "Hello from the fake model.", true);
  EXPECT_EQ(c.answer(), "Hello from the fake model.");
  EXPECT_TRUE(c.on_done("").offer_link);
  c.link_added(100, 105);
  ASSERT_NE(c.item_at(102), nullptr);
  EXPECT_EQ(c.item_at(102)->answer, "Hello from the fake model.");
}

TEST(Conversation, WhenTheApplyLinkIsOffered) {
  const struct {
    TargetKind kind;
    ContextSource source;
    const char* answer;
    const char* error;
    bool offered;
  } cases[] = {
      {TargetKind::EditControl, ContextSource::selection, "답", "", true},
      {TargetKind::EditControl, ContextSource::none, "답", "", false},
      {TargetKind::Hangul, ContextSource::none, "답", "", true},
      {TargetKind::Connector, ContextSource::none, "답", "", false},
      {TargetKind::Hangul, ContextSource::none, " \n ", "", false},
      {TargetKind::Hangul, ContextSource::none, "답", "멈췄습니다", false},
  };
  for (const auto& k : cases) {
    Conversation c(k.kind);
    c.question_sent(EditContext{"", 0, 0, 0, k.source}, 1);
    text(c, k.answer, true);
    const DoneOutcome done = c.on_done(k.error);
    EXPECT_EQ(done.offer_link, k.offered) << k.answer << k.error;
    EXPECT_EQ(done.appends.size(), std::string(k.error).empty() ? 0u : 1u);
  }
}

// Whether Enter stops a running question follows the host: the connection
// the question went out over, and the host's "done" as soon as it arrives,
// not once the panel has shown everything before it.
TEST(Conversation, BusyFollowsTheConnectionAndTheHostsDone) {
  enum class Step { seen_same, seen_none, seen_newer, done_arrived, done_shown };
  const struct {
    const char* name;
    std::vector<Step> steps;
    bool busy;
    bool catching_up;
  } cases[] = {
      {"the same connection", {Step::seen_same}, true, false},
      {"the connection lost", {Step::seen_none}, false, false},
      // Lost and made again while the thread was busy: only a number shows it.
      {"a newer connection", {Step::seen_newer}, false, false},
      {"done behind a backlog", {Step::seen_same, Step::done_arrived}, false, true},
      {"done shown", {Step::done_arrived, Step::done_shown}, false, false},
      {"done after the connection was lost", {Step::seen_none, Step::done_arrived}, false, false},
  };
  for (const auto& k : cases) {
    Conversation c(TargetKind::Hangul);
    c.question_sent({}, 7);
    for (const Step step : k.steps) {
      switch (step) {
        case Step::seen_same: c.connection_seen(7); break;
        case Step::seen_none: c.connection_seen(0); break;
        case Step::seen_newer: c.connection_seen(8); break;
        case Step::done_arrived: c.done_arrived(); break;
        case Step::done_shown: c.on_done(""); break;
      }
    }
    EXPECT_EQ(c.busy(), k.busy) << k.name;
    EXPECT_EQ(c.catching_up(), k.catching_up) << k.name;
    // The next question runs again, whatever came before.
    c.question_sent({}, 9);
    EXPECT_TRUE(c.busy()) << k.name;
    EXPECT_FALSE(c.catching_up()) << k.name;
  }
}

TEST(Conversation, ApplyItemsAreBoundedAndFollowTheTrimmedTranscript) {
  Conversation c(TargetKind::Hangul);
  for (size_t i = 0; i < kMaxApplyItems + 2; ++i) {
    c.question_sent({}, 1);
    text(c, ("답 " + std::to_string(i)).c_str(), true);
    ASSERT_TRUE(c.on_done("").offer_link);
    c.link_added(i * 100, i * 100 + 5);
  }
  EXPECT_EQ(c.apply_item_count(), kMaxApplyItems);
  EXPECT_EQ(c.item_at(5), nullptr);  // the oldest two are gone
  ASSERT_NE(c.item_at(203), nullptr);
  EXPECT_EQ(c.item_at(203)->answer, "답 2");
  EXPECT_EQ(c.item_at(150), nullptr);
  // The transcript's first 3050 characters are dropped: links there are
  // forgotten, and an older answer's link still applies its own answer.
  c.transcript_trimmed(3050);
  EXPECT_EQ(c.item_at(2), nullptr);
  ASSERT_NE(c.item_at(52), nullptr);
  EXPECT_EQ(c.item_at(52)->answer, "답 31");
  EXPECT_EQ(c.apply_item_count(), kMaxApplyItems + 2 - 31);
}

}  // namespace
}  // namespace lumaro::hook
