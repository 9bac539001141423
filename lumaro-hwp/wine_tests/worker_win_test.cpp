// The automation worker and the document operations against the stand-in
// hwp.exe: commands go through a registry's client exactly as the host's
// steps send them; the document is read back from the stand-in.
#include <gtest/gtest.h>

#include <atomic>

#include "base/deadline.h"
#include "base/thread_win.h"
#include "hwp/hangul_steps.h"
#include "hwp/hwp_worker_win.h"
#include "standin_win.h"

namespace lumaro {
namespace {

using nlohmann::json;

constexpr uint32_t kLimit = 5000;

class Worker : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(standin_exe().empty()) << "LUMARO_TEST_HWP is not set";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(hwp.start());
    ASSERT_TRUE(registry.hold(hwp.pid));
    auto c = registry.client_for_pid(hwp.pid);
    ASSERT_TRUE(c);
    client = *c;
  }
  void TearDown() override {
    client.reset();
    registry.release(hwp.pid);
    hwp.stop();
    CoUninitialize();
  }
  HwpResult<HwpReply> call(const HwpCommand& command, uint32_t limit = kLimit) { return client->call(command, limit); }
  template <typename R>
  R ok(const HwpCommand& command) {
    auto r = call(command);
    EXPECT_TRUE(r) << (r ? "" : display_error(r.error()));
    if (!r) return R{};
    EXPECT_TRUE(std::holds_alternative<R>(*r));
    return std::holds_alternative<R>(*r) ? std::get<R>(*r) : R{};
  }
  HwpError failed(const HwpCommand& command, uint32_t limit = kLimit) {
    auto r = call(command, limit);
    EXPECT_FALSE(r);
    return r ? HwpError{} : r.error();
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    const json state = hwp.state();
    for (const auto& b : state["blocks"]) out.push_back(b.contains("text") ? b["text"].get<std::string>() : "<table>");
    return out;
  }
  std::vector<std::string> calls_named(const std::string& prefix) {
    std::vector<std::string> out;
    const json state = hwp.state();
    for (const auto& c : state["calls"]) {
      if (c.get<std::string>().rfind(prefix, 0) == 0) out.push_back(c.get<std::string>());
    }
    return out;
  }

  StandIn hwp;
  HwpClientRegistry registry;
  std::shared_ptr<HwpClient> client;
};

TEST_F(Worker, StatusNamesTheDocument) {
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"x"}}, {"path", "C:\\docs\\보고서.hwp"}, {"pages", 12}}));
  const auto s = ok<reply::StatusInfo>(cmd::Status{});
  EXPECT_EQ(s.path, "C:\\docs\\보고서.hwp");
  EXPECT_EQ(s.page_count, 12);
  EXPECT_FALSE(s.empty);
  EXPECT_FALSE(s.modified);
  EXPECT_EQ(s.version, "13, 0, 0, 1");
  EXPECT_TRUE(s.warnings.empty());
  ASSERT_TRUE(hwp.setup({{"paragraphs", json::array()}, {"path", ""}}));
  const auto blank = ok<reply::StatusInfo>(cmd::Status{});
  EXPECT_EQ(blank.path, std::nullopt);
  EXPECT_TRUE(blank.empty);
}

TEST_F(Worker, ReadingTheSelection) {
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"첫 문단입니다", "둘째 문단", "셋째"}}, {"caret", {1, 2}},
                         {"clear_calls", true}}));
  const auto none = ok<reply::SelectionText>(cmd::ReadSelection{});
  EXPECT_FALSE(none.selected);
  EXPECT_EQ(none.text, "");
  EXPECT_TRUE(calls_named("InitScan").empty());

  ASSERT_TRUE(hwp.setup({{"selection", {0, 2, 1, 2}}}));
  const auto scanned = ok<reply::SelectionText>(cmd::ReadSelection{});
  EXPECT_TRUE(scanned.selected);
  EXPECT_EQ(scanned.method, "scan");
  EXPECT_EQ(scanned.text, "문단입니다\n둘째");
  EXPECT_EQ(calls_named("ReleaseScan").size(), 1u);

  // A scan that runs past the selection is not trusted: the selected block
  // is saved as text instead, "saveblock:true" first, then "saveblock".
  ASSERT_TRUE(hwp.setup({{"scan_extra_lines", true}, {"saveblock_true_empty", true}, {"clear_calls", true}}));
  const auto saved = ok<reply::SelectionText>(cmd::ReadSelection{});
  EXPECT_EQ(saved.method, "saveblock");
  EXPECT_EQ(saved.text, "문단입니다\n둘째");
  EXPECT_EQ(calls_named("GetTextFile").size(), 2u);
}

TEST_F(Worker, ReadingTheParagraphPutsTheCaretBack) {
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"하나", "현재 문단의 글", "셋"}}, {"caret", {1, 3}}}));
  const auto p = ok<reply::ParagraphText>(cmd::ReadParagraph{});
  EXPECT_EQ(p.text, "현재 문단의 글");
  EXPECT_EQ(p.paragraph, 1);
  EXPECT_EQ(p.position, 3);
  EXPECT_TRUE(p.restored);
  const json state = hwp.state();
  EXPECT_EQ(state["caret"], json::array({1, 3}));
  EXPECT_FALSE(state["selected"]);

  ASSERT_TRUE(hwp.setup({{"selection", {0, 0, 0, 1}}}));
  EXPECT_EQ(failed(cmd::ReadParagraph{}).kind, HwpErrorKind::Unsupported);
}

TEST_F(Worker, InsertingAndReplacingText) {
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"앞뒤"}}, {"caret", {0, 1}}}));
  const auto in = ok<reply::Inserted>(cmd::InsertAtCursor{"a\rb\r\nc\n"});
  EXPECT_EQ(in.characters, 9u);
  EXPECT_EQ(in.undo_steps, 1u);
  EXPECT_EQ(texts(), (std::vector<std::string>{"앞a", "b", "c", "뒤"}));
  EXPECT_EQ(hwp.state()["undo_steps"], 1);

  EXPECT_EQ(failed(cmd::ReplaceSelection{"x"}).kind, HwpErrorKind::NoSelection);
  const HwpError empty = failed(cmd::InsertAtCursor{"\x01\x02"});
  EXPECT_EQ(empty.message, "넣을 글이 비어 있음");
  EXPECT_EQ(failed(cmd::InsertAtCursor{std::string(200001, 'a')}).kind, HwpErrorKind::InvalidArg);

  ASSERT_TRUE(hwp.setup({{"selection", {1, 0, 2, 1}}}));
  ok<reply::Inserted>(cmd::ReplaceSelection{"새"});
  EXPECT_EQ(texts(), (std::vector<std::string>{"앞a", "새", "뒤"}));

  ASSERT_TRUE(hwp.setup({{"refuse", {"InsertText"}}}));
  const HwpError refused = failed(cmd::InsertAtCursor{"x"});
  EXPECT_EQ(refused.kind, HwpErrorKind::Hwp);
  EXPECT_EQ(refused.message, "InsertText 동작이 거부됨(읽기 전용 문서, 대화상자 등)");
}

TEST_F(Worker, TablesAreCreatedAndFilled) {
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"위", "아래"}}, {"caret", {0, 1}}, {"clear_calls", true}}));
  const auto t = ok<reply::TableCreated>(cmd::CreateTable{{{"a", ""}, {"c", "d"}}, 2, 2, 150.0, false});
  EXPECT_EQ(t.filled, 3u);
  EXPECT_EQ(t.undo_steps, 4u);
  EXPECT_TRUE(t.notes.empty());
  EXPECT_EQ(calls_named("Run").size(), 4u);  // three TableRightCell and CloseEx
  const json state = hwp.state();
  ASSERT_EQ(state["blocks"].size(), 4u);  // "위", the table, the rest of its paragraph, "아래"
  const json& table = state["blocks"][1];
  EXPECT_EQ(table["table"], json::parse(R"([["a",""],["c","d"]])"));
  EXPECT_EQ(table["col_widths"], json::parse("[21260,21260]"));
  EXPECT_EQ(table["width_value"], 42520);
  EXPECT_EQ(table["treat_as_char"], false);
  EXPECT_EQ(state["in_table"], false);
  EXPECT_EQ(state["undo_steps"], 4);

  // One cell needs no move; a CloseEx that answers false only adds a note.
  ASSERT_TRUE(hwp.setup({{"refuse", {"CloseEx"}}, {"clear_calls", true}}));
  const auto one = ok<reply::TableCreated>(cmd::CreateTable{{{"x"}}, 1, 1, 150.0, false});
  EXPECT_EQ(one.filled, 1u);
  EXPECT_EQ(one.notes, std::vector<std::string>{"CloseEx 가 false 를 돌려줌(캐럿이 표 안에 남았을 수 있음)"});
  EXPECT_EQ(calls_named("Run").size(), 1u);

  // A refused fill stops with the count of filled cells.
  ASSERT_TRUE(hwp.setup({{"refuse", {"InsertText"}}}));
  const HwpError stopped = failed(cmd::CreateTable{{{"a", "b"}}, 1, 2, 150.0, false});
  EXPECT_EQ(stopped.kind, HwpErrorKind::Hwp);
  EXPECT_EQ(stopped.message, "표는 만들어졌으나 칸 채우기 중단(0/2칸): InsertText 동작이 거부됨(읽기 전용 문서, 대화상자 등)");
}

TEST_F(Worker, ASecondCallerIsRefusedWhileACommandRuns) {
  ASSERT_TRUE(hwp.setup({{"delay_ms", 300}, {"clear_calls", true}}));
  std::optional<HwpResult<HwpReply>> first;
  UniqueHandle t = start_thread([&] { first = client->call(cmd::Status{}, kLimit); });
  ASSERT_TRUE(wait_until(Deadline::after(std::chrono::seconds(5)), [&] { return !calls_named("Path").empty(); }, 5));
  const HwpError busy = failed(cmd::InsertAtCursor{"never sent"});
  EXPECT_EQ(busy.kind, HwpErrorKind::Busy);
  EXPECT_EQ(busy.message, "이전 한글 호출이 아직 끝나지 않음");
  WaitForSingleObject(t.get(), 10000);
  ASSERT_TRUE(first && *first);
  EXPECT_TRUE(calls_named("HAction").empty());
}

TEST_F(Worker, ACallThatOutlivesItsLimitTimesOutThenBusyUntilHangulAnswers) {
  ASSERT_TRUE(hwp.setup({{"modal_ms", 1500}}));
  const HwpError late = failed(cmd::Status{}, 300);
  EXPECT_EQ(late.kind, HwpErrorKind::Timeout);
  EXPECT_EQ(late.message, "한글 호출이 300ms 안에 끝나지 않음");
  EXPECT_EQ(failed(cmd::Status{}).kind, HwpErrorKind::Busy);
  // Once the dialog closes the held command ends and the next one works.
  EXPECT_TRUE(wait_until(Deadline::after(std::chrono::seconds(10)), [&] { return call(cmd::Status{}).ok(); }, 50));
}

TEST_F(Worker, AClosedHangulCostsOneCommandAndTheNextConnectsAfresh) {
  ok<reply::StatusInfo>(cmd::Status{});
  hwp.kill();
  EXPECT_EQ(failed(cmd::Status{}).kind, HwpErrorKind::Disconnected);
  // A new Hangul whose entry names no process is the lone candidate.
  StandIn next;
  ASSERT_TRUE(next.start(L"plain"));
  ASSERT_TRUE(next.setup({{"path", "C:\\docs\\b.hwp"}}));
  EXPECT_EQ(ok<reply::StatusInfo>(cmd::Status{}).path, "C:\\docs\\b.hwp");
}

TEST_F(Worker, EachProcessHasItsOwnWorker) {
  StandIn second;
  ASSERT_TRUE(second.start());
  ASSERT_TRUE(hwp.setup({{"path", "C:\\one.hwp"}}));
  ASSERT_TRUE(second.setup({{"path", "C:\\two.hwp"}, {"delay_ms", 200}}));
  ASSERT_TRUE(registry.hold(second.pid));
  auto other = registry.client_for_pid(second.pid);
  ASSERT_TRUE(other);
  std::optional<HwpResult<HwpReply>> slow;
  UniqueHandle t = start_thread([&] { slow = (*other)->call(cmd::Status{}, kLimit); });
  EXPECT_EQ(ok<reply::StatusInfo>(cmd::Status{}).path, "C:\\one.hwp");  // not held up by the other
  WaitForSingleObject(t.get(), 10000);
  ASSERT_TRUE(slow && *slow);
  EXPECT_EQ(std::get<reply::StatusInfo>(**slow).path, "C:\\two.hwp");
  registry.release(second.pid);
}

TEST_F(Worker, TheWorkerEndsAfterItsLastClientAndItsRunningCommand) {
  HANDLE worker = nullptr;
  HwpClientRegistry watched([&](std::function<void()> body) {
    UniqueHandle h = start_thread(std::move(body));
    if (h) DuplicateHandle(GetCurrentProcess(), h.get(), GetCurrentProcess(), &worker, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return h;
  });
  ASSERT_TRUE(watched.hold(hwp.pid));
  auto c = watched.client_for_pid(hwp.pid);
  ASSERT_TRUE(c);
  ASSERT_TRUE(hwp.setup({{"delay_ms", 200}}));
  std::optional<HwpResult<HwpReply>> applied;
  UniqueHandle t = start_thread([&, mine = *c]() mutable {
    applied = mine->call(cmd::InsertAtCursor{"끝까지"}, kLimit);
    mine.reset();
  });
  c->reset();
  watched.release(hwp.pid);  // the panel's connection ended while the apply runs
  WaitForSingleObject(t.get(), 10000);
  ASSERT_TRUE(applied && *applied);
  EXPECT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0);
  CloseHandle(worker);
  EXPECT_EQ(texts().at(0), "끝까지");

  // A worker that cannot start is reported and leaves the rest working.
  HwpClientRegistry failing([](std::function<void()>) { return UniqueHandle(); });
  ASSERT_TRUE(failing.hold(hwp.pid));
  auto none = failing.client_for_pid(hwp.pid);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "스레드 시작 실패");
  EXPECT_TRUE(call(cmd::Status{}));
}

// A process is reachable while a panel connection holds it: a step that
// starts after its connection ended starts no worker, every holder's end is
// counted, and the number of processes held is bounded.
TEST_F(Worker, WorkersLiveOnlyWhileAConnectionHoldsTheirProcess) {
  std::atomic<int> started{0};
  HwpClientRegistry counted([&](std::function<void()> body) {
    ++started;
    return start_thread(std::move(body));
  });
  EXPECT_FALSE(counted.client_for_pid(hwp.pid));  // never announced
  ASSERT_TRUE(counted.hold(hwp.pid));
  ASSERT_TRUE(counted.hold(hwp.pid));  // a second connection of the same process
  auto first = counted.client_for_pid(hwp.pid);
  ASSERT_TRUE(first);
  EXPECT_TRUE((*first)->call(cmd::Status{}, kLimit));
  counted.release(hwp.pid);
  auto same = counted.client_for_pid(hwp.pid);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->get(), first->get());
  counted.release(hwp.pid);
  const auto late = counted.client_for_pid(hwp.pid);  // a step after the last connection ended
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind, HwpErrorKind::NotFound);
  EXPECT_EQ(started.load(), 1);

  for (uint32_t pid = 1; pid <= kMaxHangulProcesses; ++pid) ASSERT_TRUE(counted.hold(pid));
  EXPECT_FALSE(counted.hold(kMaxHangulProcesses + 1));
  counted.release(1);
  EXPECT_TRUE(counted.hold(kMaxHangulProcesses + 1));
}

// Clean-up calls run after a command's time is up, and only they do.
TEST_F(Worker, ATableThatRunsOutOfTimeIsStillLeft) {
  // A dialog opens at the first move to the next cell and outlasts the limit.
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"위", "아래"}}, {"caret", {0, 1}}, {"modal_on", "Run"}, {"modal_ms", 6000}}));
  const std::vector<std::vector<std::string>> cells(3, {"가", "나", "다"});
  EXPECT_EQ(failed(cmd::CreateTable{cells, 3, 3, 150.0, false}, 3000).kind, HwpErrorKind::Timeout);
  // The worker goes on until the deadline stops the filling.
  ASSERT_TRUE(wait_until(Deadline::after(std::chrono::seconds(20)), [&] { return call(cmd::Status{}).ok(); }, 50));
  const json state = hwp.state();
  ASSERT_EQ(texts(), (std::vector<std::string>{"위", "<table>", "", "아래"})) << state.dump();
  EXPECT_EQ(state["blocks"][1]["table"], json::parse(R"([["가","",""],["","",""],["","",""]])"));
  EXPECT_EQ(state["in_table"], false);
}

TEST_F(Worker, AScanReleasedAfterItsTimeReadsNoFurther) {
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"첫 문단입니다", "둘째 문단"}}, {"selection", {0, 2, 1, 2}},
                         {"scan_extra_lines", true}, {"modal_on", "ReleaseScan"}, {"modal_ms", 1500},
                         {"clear_calls", true}}));
  EXPECT_EQ(failed(cmd::ReadSelection{}, 300).kind, HwpErrorKind::Timeout);
  ASSERT_TRUE(wait_until(Deadline::after(std::chrono::seconds(20)), [&] { return call(cmd::Status{}).ok(); }, 50));
  EXPECT_EQ(calls_named("ReleaseScan").size(), 1u);
  EXPECT_TRUE(calls_named("GetTextFile").empty());
}

// The host's read and apply steps over this worker: an answer goes only
// where the text its question read still stands. Two documents never saved
// have the same (no) path; what tells them apart is the text.
TEST_F(Worker, AnAnswerIsWrittenOnlyWhereItsReadTextStillStands) {
  const HwpCaller caller = [&](const HwpCommand& command, uint32_t limit) { return client->call(command, limit); };
  auto read_now = [&] {
    auto read = hangul_read_step(&caller);
    EXPECT_TRUE(read);
    return read ? DocumentRead{read->snapshot, read->selection, read->cut_after, read->fingerprint} : DocumentRead{};
  };
  const std::vector<std::string> first{"서론", "고칠 문장입니다.", "끝"};
  ASSERT_TRUE(hwp.setup({{"paragraphs", first}, {"path", ""}, {"selection", {1, 0, 1, 9}}}));
  const DocumentRead selection = read_now();
  ASSERT_TRUE(selection.selection);

  // Another unsaved document, its selection on other text; then the first
  // one with its selected sentence edited.
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"다른 문서의 글"}}, {"selection", {0, 0, 0, 2}}}));
  EXPECT_EQ(hangul_apply_step(&caller, "고친 문장.", {selection}), kChangedPartNote);
  EXPECT_EQ(texts(), std::vector<std::string>{"다른 문서의 글"});
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"서론", "고칠 문장입니다!", "끝"}}, {"selection", {1, 0, 1, 9}}}));
  EXPECT_EQ(hangul_apply_step(&caller, "고친 문장.", {selection}), kChangedPartNote);
  EXPECT_EQ(texts(), (std::vector<std::string>{"서론", "고칠 문장입니다!", "끝"}));

  ASSERT_TRUE(hwp.setup({{"paragraphs", first}, {"selection", {1, 0, 1, 9}}}));
  EXPECT_EQ(hangul_apply_step(&caller, "고친 문장.", {selection}),
            "선택 영역을 교체했습니다. 한글의 실행 취소(Ctrl+Z) 1회로 되돌릴 수 있습니다.");
  EXPECT_EQ(texts(), (std::vector<std::string>{"서론", "고친 문장.", "끝"}));

  // The paragraph at the caret: an answer goes in at the caret while that
  // paragraph still holds the text read, and nowhere once it is edited.
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"첫 문단", "둘째 문단"}}, {"caret", {1, 2}}}));
  const DocumentRead paragraph = read_now();
  ASSERT_FALSE(paragraph.selection);
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"첫 문단", "둘째 문단을 고침"}}, {"caret", {1, 2}}}));
  EXPECT_EQ(hangul_apply_step(&caller, "가", {paragraph}), kChangedPartNote);
  EXPECT_EQ(texts(), (std::vector<std::string>{"첫 문단", "둘째 문단을 고침"}));
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"첫 문단", "둘째 문단"}}, {"caret", {1, 2}}}));
  EXPECT_EQ(hangul_apply_step(&caller, "가", {paragraph}),
            "커서 위치에 넣었습니다. 한글의 실행 취소(Ctrl+Z) 1회로 되돌릴 수 있습니다.");
  EXPECT_EQ(texts(), (std::vector<std::string>{"첫 문단", "둘째가 문단"}));
}

}  // namespace
}  // namespace lumaro
