// The document operations' call sequences against a scripted gate: which
// automation calls a command makes, in which order and under which deadline,
// and what it makes of Hangul's answers.
#include "hwp/doc_ops.h"

#include <gtest/gtest.h>

#include "scripted_automation.h"

namespace lumaro {
namespace {

using testing_hwp::returns;
using testing_hwp::ScriptedAutomation;
using Answer = ScriptedAutomation::Answer;

// GetSelectedPos: start list, paragraph, position, then the same for the end.
Answer selection(int32_t start_list, int32_t start_para, int32_t end_list, int32_t end_para) {
  return returns(val::Bool{true}, {val::Int{start_list}, val::Int{start_para}, val::Int{0}, val::Int{end_list},
                                   val::Int{end_para}, val::Int{4}});
}
// One GetText step: its state (2 text, 3 paragraph end, below 2 the end) and piece.
Answer step(int32_t state, std::string piece = {}) { return returns(val::Int{state}, {val::Str{std::move(piece)}}); }
Answer text(std::string s) { return returns(val::Str{std::move(s)}); }
Answer fails(HwpErrorKind kind) { return hwp_error(kind, "scripted failure"); }

const std::vector<std::string> kScan = {"GetSelectedPos", "GetSelectedPos", "InitScan", "GetText", "GetText",
                                        "ReleaseScan (no deadline)"};

std::vector<std::string> then(std::vector<std::string> calls, const std::vector<std::string>& more) {
  calls.insert(calls.end(), more.begin(), more.end());
  return calls;
}

// A selected read takes the scan when it holds text and no more lines than
// the selection's paragraphs; otherwise it saves the selection as text,
// "saveblock:true" first, then "saveblock".
TEST(DocOps, ReadSelectionFallsBackFromTheScanToSavingTheBlock) {
  struct Case {
    const char* what;
    Answer positions;                // GetSelectedPos (asked twice)
    std::vector<Answer> init_scan;   // InitScan
    std::vector<Answer> get_text;    // GetText, one per step
    std::vector<Answer> release;     // ReleaseScan
    std::vector<Answer> text_file;   // GetTextFile: "saveblock:true", then "saveblock"
    std::string read;                // the reply's text and method
    std::string method;
    std::optional<HwpErrorKind> error;  // the command's failure instead
    std::vector<std::string> calls;
  };
  const Answer two_paragraphs = selection(0, 1, 0, 2);
  const std::vector<Answer> scanned_ok = {step(2, "첫 줄\r\n둘째 줄"), step(1)};
  const std::vector<std::string> saved_true = {"GetTextFile TEXT saveblock:true"};
  const std::vector<std::string> saved_both = {"GetTextFile TEXT saveblock:true", "GetTextFile TEXT saveblock"};
  const Case cases[] = {
      {"the scan fits the selection", two_paragraphs, {returns(val::Bool{true})}, scanned_ok,
       {returns(val::Empty{})}, {}, "첫 줄\n둘째 줄", "scan", std::nullopt, kScan},
      {"an empty paragraph step is a line break", two_paragraphs, {returns(val::Bool{true})},
       {step(2, "가"), step(3), step(1)}, {returns(val::Empty{})}, {}, "가\n", "scan", std::nullopt,
       {"GetSelectedPos", "GetSelectedPos", "InitScan", "GetText", "GetText", "GetText",
        "ReleaseScan (no deadline)"}},
      {"a scan past the selection's paragraphs", two_paragraphs, {returns(val::Bool{true})},
       {step(2, "a\nb\nc\nd"), step(1)}, {returns(val::Empty{})}, {text("고른 글\r\n")}, "고른 글\n", "saveblock",
       std::nullopt, then(kScan, saved_true)},
      {"across lists the scan's lines are not counted", selection(0, 1, 2, 1), {returns(val::Bool{true})},
       {step(2, "a\nb\nc\nd"), step(1)}, {returns(val::Empty{})}, {}, "a\nb\nc\nd", "scan", std::nullopt, kScan},
      {"a blank scan", two_paragraphs, {returns(val::Bool{true})}, {step(2, " \n"), step(1)},
       {returns(val::Empty{})}, {text("표 안의 글")}, "표 안의 글", "saveblock", std::nullopt,
       then(kScan, saved_true)},
      {"InitScan refused: nothing to release", two_paragraphs, {returns(val::Bool{false})}, {}, {},
       {text("글")}, "글", "saveblock", std::nullopt,
       then({"GetSelectedPos", "GetSelectedPos", "InitScan"}, saved_true)},
      {"InitScan failed", two_paragraphs, {fails(HwpErrorKind::Com)}, {}, {}, {text("글")}, "글", "saveblock",
       std::nullopt, then({"GetSelectedPos", "GetSelectedPos", "InitScan"}, saved_true)},
      {"GetText failed: the scan is still released, outside the deadline", two_paragraphs,
       {returns(val::Bool{true})}, {step(2, "가"), fails(HwpErrorKind::Com)}, {returns(val::Empty{})},
       {text("글")}, "글", "saveblock", std::nullopt, then(kScan, saved_true)},
      {"ReleaseScan failed", two_paragraphs, {returns(val::Bool{true})}, scanned_ok, {fails(HwpErrorKind::Com)},
       {text("글")}, "글", "saveblock", std::nullopt, then(kScan, saved_true)},
      {"saveblock:true empty, saveblock gives the text", two_paragraphs, {returns(val::Bool{false})}, {}, {},
       {text(""), text("둘째 방법")}, "둘째 방법", "saveblock", std::nullopt,
       then({"GetSelectedPos", "GetSelectedPos", "InitScan"}, saved_both)},
      {"saveblock:true failed, saveblock gives the text", two_paragraphs, {returns(val::Bool{false})}, {}, {},
       {fails(HwpErrorKind::Busy), text("글")}, "글", "saveblock", std::nullopt,
       then({"GetSelectedPos", "GetSelectedPos", "InitScan"}, saved_both)},
      {"both empty: an empty read, not a failure", two_paragraphs, {returns(val::Bool{false})}, {}, {},
       {text(""), text("")}, "", "saveblock", std::nullopt,
       then({"GetSelectedPos", "GetSelectedPos", "InitScan"}, saved_both)},
      {"one failed, the other empty: the failure", two_paragraphs, {returns(val::Bool{false})}, {}, {},
       {fails(HwpErrorKind::Busy), text("")}, "", "", HwpErrorKind::Busy,
       then({"GetSelectedPos", "GetSelectedPos", "InitScan"}, saved_both)},
      {"both failed: the last failure", two_paragraphs, {returns(val::Bool{false})}, {}, {},
       {fails(HwpErrorKind::Busy), fails(HwpErrorKind::Disconnected)}, "", "", HwpErrorKind::Disconnected,
       then({"GetSelectedPos", "GetSelectedPos", "InitScan"}, saved_both)},
  };
  for (const Case& c : cases) {
    ScriptedAutomation gate;
    gate.always("GetSelectedPos", c.positions);
    gate.script("InitScan", c.init_scan);
    gate.script("GetText", c.get_text);
    gate.script("ReleaseScan", c.release);
    gate.script("GetTextFile", c.text_file);
    const HwpResult<HwpReply> reply = run_command(gate, cmd::ReadSelection{});
    if (c.error) {
      ASSERT_FALSE(reply) << c.what;
      EXPECT_EQ(reply.error().kind, *c.error) << c.what;
    } else {
      ASSERT_TRUE(reply) << c.what << ": " << display_error(reply.error());
      const auto* read = std::get_if<reply::SelectionText>(&*reply);
      ASSERT_TRUE(read) << c.what;
      EXPECT_EQ(read->text, c.read) << c.what;
      EXPECT_EQ(read->method, c.method) << c.what;
      EXPECT_TRUE(read->selected) << c.what;
    }
    EXPECT_EQ(gate.calls(), c.calls) << c.what;
    EXPECT_TRUE(gate.deadline()) << c.what << ": the command's deadline holds again afterwards";
  }
}

TEST(DocOps, ReadSelectionWithoutASelectionReadsNothing) {
  struct Case {
    const char* what;
    Answer positions;
  };
  const Case cases[] = {
      {"Hangul says no selection", returns(val::Bool{false}, std::vector<Value>(6, val::Int{3}))},
      // Without an answer of its own, equal start and end mean the caret only.
      {"no answer, one position", returns(val::Empty{}, std::vector<Value>(6, val::Int{3}))},
  };
  for (const Case& c : cases) {
    ScriptedAutomation gate;
    gate.always("GetSelectedPos", c.positions);
    const HwpResult<HwpReply> reply = run_command(gate, cmd::ReadSelection{});
    ASSERT_TRUE(reply) << c.what;
    const auto* read = std::get_if<reply::SelectionText>(&*reply);
    ASSERT_TRUE(read) << c.what;
    EXPECT_FALSE(read->selected) << c.what;
    EXPECT_EQ(read->text, "") << c.what;
    EXPECT_EQ(gate.calls(), std::vector<std::string>{"GetSelectedPos"}) << c.what;
  }
  // Without an answer of its own, differing positions are a selection.
  ScriptedAutomation gate;
  gate.always("GetSelectedPos", returns(val::Empty{}, {val::Int{0}, val::Int{1}, val::Int{0}, val::Int{0},
                                                       val::Int{1}, val::Int{5}}));
  gate.script("InitScan", {returns(val::Bool{false})});
  gate.script("GetTextFile", {text("abcde")});
  const HwpResult<HwpReply> reply = run_command(gate, cmd::ReadSelection{});
  ASSERT_TRUE(reply) << display_error(reply.error());
  EXPECT_EQ(std::get<reply::SelectionText>(*reply).text, "abcde");
}

}  // namespace
}  // namespace lumaro
