// End-to-end for Hangul panels: the real lumaro-host.exe in mock mode, the
// stand-in hwp.exe (LUMARO_TEST_HWP) and a test client that speaks for a
// panel in the stand-in's window exactly as a Hangul panel does (hello with
// the Hangul executable and process id, open, send, apply). What reached the
// document is read back from the stand-in. The watcher is kept away from the
// stand-in (its target list leaves hwp.exe out).
#include <windows.h>

#include <gtest/gtest.h>

#include "base/file_win.h"
#include "host_harness_win.h"
#include "ipc/window_handle_win.h"
#include "main_window_win.h"
#include "standin_win.h"

namespace lumaro {
namespace {

using nlohmann::json;

HWND window_of(DWORD pid) { return test::visible_window(pid); }

struct Turn {
  std::vector<std::string> notes;
  std::string tool_args;
  std::string text;
  std::optional<std::string> error;  // the "done" error; nothing when no done came
};

class HangulE2E : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(host_exe().empty()) << "LUMARO_TEST_HOST is not set";
    ASSERT_FALSE(standin_exe().empty()) << "LUMARO_TEST_HWP is not set";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(hwp.start());
    data = fresh_dir();
    // The host's own panel would attach to the stand-in's window too and ask
    // the same worker; this client is the only panel here.
    CreateDirectoryW((data + L"\\Lumaro").c_str(), nullptr);
    ASSERT_TRUE(write_whole_file(data + L"\\Lumaro\\targets.txt", "notepad.exe\n").ok());
    host = start_host(data);
    ASSERT_TRUE(host.process);
    ASSERT_TRUE(wait_for_log(data, host.pid, "파이프 서버 ")) << log();
  }
  void TearDown() override {
    c.close();
    if (host.process && !host.wait(0)) {
      HostProcess quit = start_host(data, L"--quit");
      if (!quit.process || !quit.wait(kWaitMs) || !host.wait(kWaitMs)) TerminateProcess(host.process.get(), 9);
    }
    hwp.stop();
    CoUninitialize();
  }
  std::string log() { return host_log(data, host.pid); }

  // hello + open as the panel in the stand-in's window; the final status line.
  std::string open_panel() {
    w = window_id(window_of(hwp.pid));
    EXPECT_NE(w, 0u);
    EXPECT_TRUE(c.connect());
    EXPECT_TRUE(c.send(HelloRequest{hwp.pid, 64, "C:\\Program Files\\Hnc\\Hwp.exe"}));
    EXPECT_TRUE(c.next_of<StateEvent>());
    EXPECT_TRUE(c.send(OpenRequest{w, "a.hwp - 한글"}));
    auto checking = c.next_of<ConnEvent>();
    EXPECT_TRUE(checking && checking->text == "한글 연결 확인 중");
    auto conn = c.next_of<ConnEvent>();
    return conn ? conn->text : "(none)";
  }
  // One question, read to its "done".
  Turn ask(const std::string& question) {
    EXPECT_TRUE(c.send(SendRequest{w, question, "", "claude", "", ""}));
    Turn t;
    while (auto e = c.next(20000)) {
      if (auto* n = std::get_if<NoteEvent>(&*e)) t.notes.push_back(n->text);
      if (auto* tool = std::get_if<ToolEvent>(&*e)) t.tool_args = tool->args;
      if (auto* text = std::get_if<TextEvent>(&*e)) t.text += text->text;
      if (auto* done = std::get_if<DoneEvent>(&*e)) {
        t.error = done->error;
        break;
      }
    }
    return t;
  }
  std::string apply(const std::string& answer) {
    EXPECT_TRUE(c.send(ApplyRequest{w, answer}));
    auto note = c.next_of<NoteEvent>(20000);
    return note ? note->text : "(none)";
  }
  std::vector<std::string> paragraphs() {
    std::vector<std::string> out;
    const json state = hwp.state();
    for (const auto& b : state["blocks"]) out.push_back(b.contains("text") ? b["text"].get<std::string>() : "<table>");
    return out;
  }

  StandIn hwp;
  std::wstring data;
  HostProcess host;
  Client c;
  WindowId w = 0;
};

TEST_F(HangulE2E, ThePanelReadsTheSelectionAndWritesTextAndTablesBack) {
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"서론", "고칠 문장입니다.", "끝"}}, {"selection", {1, 0, 1, 9}}}));
  EXPECT_EQ(open_panel(), "한글 연결됨 · a.hwp · 3쪽");

  // The selection, and only the selection, goes with the question.
  Turn t = ask("다듬어 줘");
  EXPECT_EQ(t.error, "");
  EXPECT_EQ(t.notes.at(0), "선택 영역 9자 함께 보냄");
  EXPECT_EQ(t.tool_args, "9자");
  EXPECT_EQ(t.text, "○ 고칠 문장입니다.");
  EXPECT_NE(log().find("문맥 " + std::to_string(std::string("고칠 문장입니다.").size()) + "바이트"), std::string::npos)
      << log();

  // The answer goes over the selection it was made from.
  EXPECT_EQ(apply(t.text), "선택 영역을 교체했습니다. 한글의 실행 취소(Ctrl+Z) 1회로 되돌릴 수 있습니다.");
  EXPECT_EQ(paragraphs(), (std::vector<std::string>{"서론", "○ 고칠 문장입니다.", "끝"}));
  // An answer the host holds no read for (one from before it started, here
  // one it never gave) could belong to any document: nothing is written.
  EXPECT_EQ(apply("고친 문장."), "이 답이 어느 문서에 대한 것인지 알 수 없어 적용하지 않았습니다. 다시 물어 보십시오.");
  EXPECT_EQ(paragraphs(), (std::vector<std::string>{"서론", "○ 고칠 문장입니다.", "끝"}));

  // Without a selection the paragraph at the caret is read; answers go in
  // at the caret. (Tables and official-document marks written back are
  // shown by the Hangul panel's GUI test, whose stand-in tool answers them.)
  ASSERT_TRUE(hwp.setup({{"caret", {2, 1}}}));
  t = ask("표로");
  EXPECT_EQ(t.notes.at(0), "현재 문단 1자 함께 보냄");
  EXPECT_EQ(t.error, "");
  EXPECT_EQ(t.text, "○ 끝");
  EXPECT_EQ(apply(t.text), "커서 위치에 넣었습니다. 한글의 실행 취소(Ctrl+Z) 1회로 되돌릴 수 있습니다.");
  EXPECT_EQ(paragraphs(), (std::vector<std::string>{"서론", "○ 고칠 문장입니다.", "끝○ 끝"}));
}

TEST_F(HangulE2E, AModalDialogTimesOutThenTheNextQuestionWorks) {
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"문단"}}, {"caret", {0, 0}}}));
  EXPECT_EQ(open_panel(), "한글 연결됨 · a.hwp · 3쪽");
  // The dialog opens as the selection is read, after the status answered.
  ASSERT_TRUE(hwp.setup({{"modal_on", "GetSelectedPos"}, {"modal_ms", 8000}}));
  Turn t = ask("요약");
  EXPECT_EQ(t.error, "한글이 제때 응답하지 않았습니다. 잠시 뒤 다시 시도하십시오.");
  EXPECT_NE(log().find("한글 호출 실패 Timeout 한글 호출이 5000ms 안에 끝나지 않음"), std::string::npos) << log();
  t = ask("요약");
  EXPECT_EQ(t.error, "한글이 작업 중입니다. 열린 대화상자를 닫고 다시 시도하십시오.");
  (void)hwp.state();  // answered once the dialog has closed
  EXPECT_TRUE(wait_until(Deadline::after(std::chrono::seconds(10)), [&] {
    t = ask("요약");
    return t.error == "";
  }, 100));
  EXPECT_EQ(t.notes.at(0), "현재 문단 2자 함께 보냄");
}

TEST_F(HangulE2E, AClosedHangulIsReportedAndANewOneIsFound) {
  EXPECT_EQ(open_panel(), "한글 연결됨 · a.hwp · 3쪽");
  hwp.kill();
  Turn t = ask("요약");
  EXPECT_EQ(t.error, "한글 연결이 끊겼습니다. 다음 요청 때 다시 연결합니다.");
  StandIn next;
  ASSERT_TRUE(next.start(L"plain"));
  ASSERT_TRUE(next.setup({{"paragraphs", {"새 문서"}}, {"selection", {0, 0, 0, 4}}}));
  t = ask("요약");
  EXPECT_EQ(t.error, "");
  EXPECT_EQ(t.notes.at(0), "선택 영역 4자 함께 보냄");
  EXPECT_EQ(t.text, "○ 새 문서");
}

// An answer goes only into the document its question was asked about: a
// question on a.hwp, then one on b.hwp, and the first answer's link refused.
// A selection too long to send whole goes in part; its answer must not
// replace the whole selection, or the unsent tail would be lost.
TEST_F(HangulE2E, AnAnswerToACutSelectionLeavesTheUnsentTail) {
  std::string long_paragraph;
  for (int i = 0; i < 12000; ++i) long_paragraph += "가";  // 36000 bytes
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"서론", long_paragraph, "끝"}}, {"selection", {1, 0, 1, 12000}}}));
  EXPECT_EQ(open_panel(), "한글 연결됨 · a.hwp · 3쪽");
  const Turn t = ask("맞춤법 고쳐 줘");
  EXPECT_EQ(t.error, "");
  ASSERT_FALSE(t.notes.empty());
  EXPECT_EQ(t.notes.at(0), "선택 영역 10922자 함께 보냄 (길어서 앞부분만)");

  EXPECT_EQ(apply(t.text),
            "선택 영역이 길어 앞부분 10922자만 보냈으므로 적용하지 않았습니다. 선택 영역 전체를 바꾸면 보내지 않은 "
            "뒷부분이 지워집니다. 더 짧게 선택해 다시 요청하십시오.");
  EXPECT_EQ(paragraphs(), (std::vector<std::string>{"서론", long_paragraph, "끝"}));
  EXPECT_EQ(hwp.state()["undo_steps"], 0);
}

TEST_F(HangulE2E, AnOlderAnswerIsNotAppliedIntoTheNextDocument) {
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"가 문서의 문단"}}, {"caret", {0, 0}}, {"path", "C:\\docs\\a.hwp"}}));
  EXPECT_EQ(open_panel(), "한글 연결됨 · a.hwp · 3쪽");
  const Turn first = ask("요약");
  EXPECT_EQ(first.error, "");
  ASSERT_TRUE(hwp.setup({{"paragraphs", {"나 문서의 문단"}}, {"caret", {0, 0}}, {"path", "C:\\docs\\b.hwp"}}));
  const Turn second = ask("요약");
  EXPECT_EQ(second.error, "");
  ASSERT_NE(first.text, second.text);

  EXPECT_EQ(apply(first.text), "보낼 내용이 올바르지 않습니다. (문서가 바뀌었습니다. 다시 요청하십시오.)");
  EXPECT_EQ(paragraphs(), (std::vector<std::string>{"나 문서의 문단"}));
  EXPECT_EQ(hwp.state()["undo_steps"], 0);
  // b.hwp's own answer still goes in.
  EXPECT_EQ(apply(second.text), "커서 위치에 넣었습니다. 한글의 실행 취소(Ctrl+Z) 1회로 되돌릴 수 있습니다.");
  EXPECT_EQ(hwp.state()["undo_steps"], 1);
}

}  // namespace
}  // namespace lumaro
