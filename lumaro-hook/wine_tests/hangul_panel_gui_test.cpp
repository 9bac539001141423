// The panel in Hangul as a user meets it, end to end: the stand-in hwp.exe
// (LUMARO_TEST_HWP) shows its document window first, then the real
// lumaro-host.exe (LUMARO_TEST_HOST) attaches the DLL beside it to that
// window; this program opens the panel with the caption icon, types
// questions with real keys, clicks the answers' "문서에 적용" links, reads
// the transcript and the status line back and reads the stand-in's document
// through its test members.
//
// The answers come from the stand-in AI tool (LUMARO_FAKE_TOOL, installed as
// claude.exe with a script per question), not from the mock provider: the
// mock only repeats the document's lines trimmed behind "○ ", so it can give
// neither a pipe table nor lines that keep their leading spaces. The tool's
// record shows exactly what the host sent with each question.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/text_win.h"
#include "gui_test_support_win.h"
#include "ipc/window_handle_win.h"
#include "panel/panel_classes_win.h"
#include "standin_win.h"
#include "tool_fixture_win.h"

namespace lumaro {
namespace {

using namespace gui;
using nlohmann::json;

constexpr char kApplying[] = "한글 문서에 적용하는 중입니다.";

// The stand-in's visible document window.
HWND document_window(DWORD pid) { return test::visible_window(pid, L"HwpStandInFrame"); }

// One answer of the stand-in tool in its stream format, for turns only
// ("-p"; the host's own account checks get nothing).
std::string claude_answer(const std::string& text) {
  const std::string t = json(text).dump();
  return "only -p\n"
         "out {\"type\":\"system\",\"subtype\":\"init\",\"session_id\":\"h-1\",\"model\":\"claude-sonnet\","
         "\"mcp_servers\":[]}\n"
         "out {\"type\":\"stream_event\",\"event\":{\"type\":\"message_start\",\"message\":{\"id\":\"m1\"}}}\n"
         "out {\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":"
         "\"text_delta\",\"text\":" + t + "}}}\n"
         "out {\"type\":\"assistant\",\"message\":{\"id\":\"m1\",\"content\":[{\"type\":\"text\",\"text\":" + t +
         "}]}}\n"
         "out {\"type\":\"result\",\"subtype\":\"success\",\"is_error\":false,\"result\":" + t +
         ",\"session_id\":\"h-1\"}\n";
}

std::vector<std::string> paragraphs(StandIn& hwp) {
  std::vector<std::string> out;
  const json state = hwp.state();
  for (const auto& b : state["blocks"]) out.push_back(b.contains("text") ? b["text"].get<std::string>() : "<table>");
  return out;
}

class HangulPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    data_ = fresh_dir(L"lumaro-hangul-gui-");
    // The panel writes its log where Hangul's process keeps its data.
    SetEnvironmentVariableW(L"LOCALAPPDATA", data_.c_str());
    claude_ = tools_.install(L"bin\\claude.exe", claude_answer("준비"));
  }
  void TearDown() override {
    if (host_.process) quit_host();
    hwp_.stop();
    CoUninitialize();
  }

  // The document window first (the host hears of no window shown after it
  // started), then the host, which attaches a panel to it.
  void start_hangul_then_host(StandIn& hwp, const json& setup = json::object()) {
    ASSERT_NO_FATAL_FAILURE(start_hangul(hwp, setup));
    ASSERT_NO_FATAL_FAILURE(start_host_and_attach());
  }
  void start_hangul(StandIn& hwp, const json& setup = json::object(), const std::wstring& rot = L"pid") {
    ASSERT_TRUE(hwp.start(rot));
    if (!setup.empty()) {
      ASSERT_TRUE(hwp.setup(setup));
    }
    ASSERT_TRUE(wait_for([&] { return (window_ = document_window(hwp.pid)) != nullptr; }));
    SetWindowPos(window_, nullptr, 40, 40, 900, 640, SWP_NOZORDER);
    hangul_pid_ = hwp.pid;
  }
  // A stand-in's own window, moved clear of the panel's.
  static void put_aside(StandIn& hwp) {
    HWND w = nullptr;
    ASSERT_TRUE(wait_for([&] { return (w = document_window(hwp.pid)) != nullptr; }));
    SetWindowPos(w, HWND_BOTTOM, 960, 500, 300, 300, SWP_NOACTIVATE);
  }
  void start_host_and_attach() {
    ASSERT_NO_FATAL_FAILURE(start_host());
    ASSERT_TRUE(wait_for([&] { return attached(window_); })) << host_log();
    icon_ = owned_window(window_, hook::kIconClass);
    panel_ = owned_window(window_, hook::kPanelClass);
    ASSERT_TRUE(icon_ && panel_);
    ASSERT_TRUE(wait_for([&] { return IsWindowVisible(icon_) != FALSE; })) << panel_log();
  }
  // The host outside mock mode, with the stand-in tool as its only AI tool.
  void start_host() {
    EnvChanges changes = tools_.host_environment();
    changes.insert(changes.end(), {{L"LOCALAPPDATA", data_}, {L"LUMARO_CLAUDE", claude_}});
    std::wstring block = environment_block(changes);
    host_ = start_process(env(L"LUMARO_TEST_HOST"), L"", &block);
    ASSERT_TRUE(host_.process);
  }
  void quit_host() {
    TestProcess quit = start_process(env(L"LUMARO_TEST_HOST"), L"--quit");
    if (quit.process) quit.wait(kWaitMs);
    if (host_.process) host_.wait(kWaitMs);
    host_ = TestProcess();  // ends it if it did not quit
  }

  std::string panel_log() const { return test::process_log(data_, hangul_pid_); }
  std::string host_log() const { return test::process_log(data_, host_.pid); }
  HWND input() const { return FindWindowExW(panel_, nullptr, L"Edit", nullptr); }
  HWND transcript() const { return FindWindowExW(panel_, nullptr, L"RICHEDIT50W", nullptr); }
  std::string shown() const { return to_utf8(transcript_text(transcript())); }
  // Waits until the transcript shows `text` `n` times.
  ::testing::AssertionResult shows(const std::string& text, size_t n = 1) {
    if (wait_for([&] { return count(shown(), text) >= n; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the transcript never showed \"" << text << "\":\n"
                                         << shown() << "\n--- panel log\n" << panel_log() << "\n--- host log\n"
                                         << host_log();
  }
  // What the status line under the header says, as last drawn.
  std::string status_line() const {
    const std::string log = panel_log();
    const std::string mark = "상태줄 hwnd=" + hex_window(window_) + " ";
    const size_t at = log.rfind(mark);
    if (at == std::string::npos) return "(never drawn)";
    const size_t start = at + mark.size();
    return log.substr(start, log.find_first_of("\r\n", start) - start);
  }

  void open_panel() {
    const RECT r = window_rect(icon_);
    ASSERT_TRUE(click_until_logged([&] { click((r.left + r.right) / 2, (r.top + r.bottom) / 2); },
                                   [&] { return panel_log(); }, "열림=true"));
    ASSERT_TRUE(wait_for([&] { return count(panel_log(), "애니메이션 완료") >= 1; })) << panel_log();
    ASSERT_TRUE(transcript());
  }

  // Types the question with real keys into the panel's box and sends it.
  void ask(const wchar_t* question) {
    const RECT box = window_rect(panel_);
    bool in_box = false;
    for (int attempt = 0; attempt < 3 && !in_box; ++attempt) {  // see click_until_logged
      click(box.left + 40, box.bottom - 50);
      in_box = wait_for([&] { return focused_window_of(panel_) == input(); }, 6000);
    }
    ASSERT_TRUE(in_box);
    type_text(question);
    key(VK_RETURN);
    ASSERT_TRUE(wait_for([&] { return window_text(input()).empty(); })) << to_utf8(window_text(input()));
  }
  // Asks and waits for the answer's link; the tool answers `answer`.
  void ask_for(const wchar_t* question, const std::string& answer) {
    tools_.write(L"bin\\claude.script", claude_answer(answer));
    const size_t links = count(panel_log(), "apply_link=");
    ASSERT_NO_FATAL_FAILURE(ask(question));
    ASSERT_TRUE(wait_for([&] { return count(panel_log(), "apply_link=") > links; }))
        << shown() << "\n--- host log\n" << host_log();
  }
  // How often the tool was started for a question.
  size_t turn_count() const {
    size_t n = 0;
    for (const json& r : tools_.records(L"bin\\claude")) {
      if (r.is_object() && r.contains("argv") && r["argv"].is_array()) {
        n += static_cast<size_t>(std::count(r["argv"].begin(), r["argv"].end(), json("-p")));
      }
    }
    return n;
  }
  // What the host gave the tool with the last question.
  std::string last_prompt() const {
    const json record = tools_.last_record_with(L"bin\\claude", "-p");
    return record.is_object() ? record.value("stdin", "") : "(no turn)";
  }

  // Clicks the newest "문서에 적용" and waits for the host's note.
  void apply_newest(const std::string& note) {
    const std::optional<POINT> at = last_link_position(panel_log());
    ASSERT_TRUE(at) << panel_log();
    const size_t notes = count(shown(), note);
    ASSERT_TRUE(click_until_logged([&] { click(at->x + 4, at->y + 8); }, [&] { return shown(); }, kApplying));
    ASSERT_TRUE(shows(note, notes + 1));
  }

  std::wstring data_;
  ToolFolder tools_;
  std::wstring claude_;
  StandIn hwp_;
  DWORD hangul_pid_ = 0;
  TestProcess host_;
  HWND window_ = nullptr;
  HWND icon_ = nullptr;
  HWND panel_ = nullptr;
};

TEST_F(HangulPanel, NamesTheDocumentSendsTheSelectionAndWritesAnswersBack) {
  ASSERT_NO_FATAL_FAILURE(start_hangul_then_host(hwp_));
  ASSERT_NO_FATAL_FAILURE(open_panel());
  EXPECT_TRUE(wait_for([&] { return status_line() == "● 한글 연결됨 · a.hwp · 3쪽"; })) << status_line();

  // The selection, and only it, goes with the question; the answer
  // replaces it.
  ASSERT_TRUE(hwp_.setup({{"paragraphs", {"서론", "고칠 문장입니다.", "끝"}}, {"selection", {1, 0, 1, 9}}}));
  ASSERT_NO_FATAL_FAILURE(ask_for(L"fix", "고친 문장."));
  EXPECT_TRUE(shows("선택 영역 9자 함께 보냄"));
  EXPECT_EQ(last_prompt(), "[문서]\n고칠 문장입니다.\n[/문서]\n\nfix");
  const std::string text = shown();
  EXPECT_LT(text.find(" fix "), text.find("선택 영역 9자 함께 보냄")) << text;
  EXPECT_LT(text.find("고친 문장."), text.rfind("문서에 적용")) << text;
  ASSERT_NO_FATAL_FAILURE(apply_newest("선택 영역을 교체했습니다. 한글의 실행 취소(Ctrl+Z) 1회로 되돌릴 수 있습니다."));
  EXPECT_EQ(paragraphs(hwp_), (std::vector<std::string>{"서론", "고친 문장.", "끝"}));

  // A two-column pipe table becomes a table whose first row is the header.
  ASSERT_TRUE(hwp_.setup({{"caret", {2, 1}}}));
  ASSERT_NO_FATAL_FAILURE(ask_for(L"table", "| 항목 | 값 |\n|---|:---:|\n| 가 | 1 |\n| 나 | 2 |\n"));
  EXPECT_TRUE(shows("현재 문단 1자 함께 보냄"));
  ASSERT_NO_FATAL_FAILURE(apply_newest("표를 만들었습니다. 한글의 실행 취소(Ctrl+Z) 7회로 되돌릴 수 있습니다."));
  json state = hwp_.state();
  ASSERT_EQ(state["blocks"].size(), 5u) << state.dump();
  EXPECT_EQ(state["blocks"][3]["table"], json::parse(R"([["항목","값"],["가","1"],["나","2"]])")) << state.dump();

  // Official-document marks and their indents arrive byte for byte.
  ASSERT_TRUE(hwp_.setup({{"caret", {4, 0}}}));
  ASSERT_NO_FATAL_FAILURE(ask_for(L"plan", "□ 제목\n  ○ 항목\n   - 세부\n    · 설명\n"));
  ASSERT_NO_FATAL_FAILURE(apply_newest("커서 위치에 넣었습니다. 한글의 실행 취소(Ctrl+Z) 1회로 되돌릴 수 있습니다."));
  const std::vector<std::string> p = paragraphs(hwp_);
  ASSERT_EQ(p.size(), 8u) << hwp_.state().dump();
  EXPECT_EQ(std::vector<std::string>(p.begin() + 4, p.end()),
            (std::vector<std::string>{"□ 제목", "  ○ 항목", "   - 세부", "    · 설명"}));
  EXPECT_EQ(hwp_.state()["undo_steps"], 9);
  screenshot("hangul-panel.png");
}

TEST_F(HangulPanel, AModalDialogTimesOutInThePanelAndTheNextQuestionWorksOnceItCloses) {
  ASSERT_NO_FATAL_FAILURE(start_hangul_then_host(hwp_, {{"paragraphs", {"문단"}}, {"caret", {0, 0}}}));
  ASSERT_NO_FATAL_FAILURE(open_panel());
  EXPECT_TRUE(wait_for([&] { return status_line() == "● 한글 연결됨 · a.hwp · 3쪽"; })) << status_line();

  // The dialog opens as the selection is read, after the status answered,
  // and stays open longer than the read may take.
  ASSERT_TRUE(hwp_.setup({{"modal_on", "GetSelectedPos"}, {"modal_ms", 6500}}));
  tools_.write(L"bin\\claude.script", claude_answer("요약"));
  ASSERT_NO_FATAL_FAILURE(ask(L"sum"));
  EXPECT_TRUE(shows("한글이 제때 응답하지 않았습니다. 잠시 뒤 다시 시도하십시오."));
  EXPECT_EQ(count(panel_log(), "apply_link="), 0u);

  // Once the dialog has closed (the stand-in answers again) the held call
  // returns and the next question goes through; until the worker has seen
  // it return, a question is told Hangul is busy.
  (void)hwp_.state();
  const std::string busy = "한글이 작업 중입니다. 열린 대화상자를 닫고 다시 시도하십시오.";
  bool answered = false;
  for (int attempt = 0; attempt < 5 && !answered; ++attempt) {
    const size_t links = count(panel_log(), "apply_link=");
    const size_t refusals = count(shown(), busy);
    ASSERT_NO_FATAL_FAILURE(ask(L"sum"));
    ASSERT_TRUE(wait_for([&] { return count(panel_log(), "apply_link=") > links || count(shown(), busy) > refusals; }))
        << shown();
    answered = count(panel_log(), "apply_link=") > links;
  }
  ASSERT_TRUE(answered) << shown();
  EXPECT_NE(last_prompt().find("[문서]\n문단\n[/문서]"), std::string::npos) << last_prompt();
  ASSERT_NO_FATAL_FAILURE(apply_newest("커서 위치에 넣었습니다. 한글의 실행 취소(Ctrl+Z) 1회로 되돌릴 수 있습니다."));
  EXPECT_EQ(paragraphs(hwp_), (std::vector<std::string>{"요약문단"}));

  // A slow Hangul: the stop button pressed while the document is still
  // being read stops the question; no AI tool is started for it. The read
  // is held for as long as its 5 s time limit safely allows, so a click that
  // is slow to arrive on a busy machine still lands while it runs.
  ASSERT_TRUE(hwp_.setup({{"modal_on", "GetSelectedPos"}, {"modal_ms", 4200}}));
  const size_t turns = turn_count();
  const size_t links = count(panel_log(), "apply_link=");
  ASSERT_NO_FATAL_FAILURE(ask(L"slow"));
  // A click Wine loses is clicked again while the read still runs; one that
  // lands after the stop meets the idle send button with an empty box.
  EXPECT_TRUE(click_stop(panel_, [&] { return shown(); }, 1300));
  EXPECT_EQ(count(panel_log(), "apply_link="), links);
  EXPECT_EQ(turn_count(), turns);
}

// A Hangul that dies takes its panel with it: the panel lives in Hangul's
// process. The next Hangul gets a new panel, which names its document and
// answers about it. (A host on Windows hears of the new window; under Wine it
// does not, so the host is started again as a user would after a crash.)
TEST_F(HangulPanel, AKilledHangulTakesItsPanelAndTheNextHangulGetsAWorkingOne) {
  ASSERT_NO_FATAL_FAILURE(start_hangul_then_host(hwp_));
  ASSERT_NO_FATAL_FAILURE(open_panel());
  EXPECT_TRUE(wait_for([&] { return status_line() == "● 한글 연결됨 · a.hwp · 3쪽"; })) << status_line();
  const HWND old_panel = panel_;
  hwp_.kill();
  EXPECT_TRUE(wait_for([&] { return !IsWindow(old_panel); }));

  ASSERT_NO_FATAL_FAILURE(quit_host());
  ASSERT_NO_FATAL_FAILURE(start_hangul_then_host(
      hwp_, {{"path", "C:\\docs\\b.hwp"}, {"pages", 1}, {"paragraphs", {"새 문서"}}, {"selection", {0, 0, 0, 4}}}));
  ASSERT_NO_FATAL_FAILURE(open_panel());
  EXPECT_TRUE(wait_for([&] { return status_line() == "● 한글 연결됨 · b.hwp · 1쪽"; })) << status_line();
  ASSERT_NO_FATAL_FAILURE(ask_for(L"sum", "새 글"));
  EXPECT_TRUE(shows("선택 영역 4자 함께 보냄"));
  EXPECT_NE(last_prompt().find("[문서]\n새 문서\n[/문서]"), std::string::npos) << last_prompt();
  ASSERT_NO_FATAL_FAILURE(apply_newest("선택 영역을 교체했습니다. 한글의 실행 취소(Ctrl+Z) 1회로 되돌릴 수 있습니다."));
  EXPECT_EQ(paragraphs(hwp_), (std::vector<std::string>{"새 글"}));
}

// The automation object a panel's questions go to can end while the panel
// stays: here the window's process names no object of its own and another
// stand-in serves the object under the window's process id. Killing that
// one between two questions is reported in the panel, and the next question
// finds the object a new stand-in registers.
TEST_F(HangulPanel, AnObjectThatEndsIsReportedAndTheNextQuestionFindsANewOne) {
  ASSERT_NO_FATAL_FAILURE(start_hangul(hwp_, json::object(), L"other:1234"));
  const DWORD window_pid = hwp_.pid;
  const HWND window = window_;
  StandIn server;
  ASSERT_TRUE(server.start(L"other:" + std::to_wstring(window_pid)));
  ASSERT_TRUE(server.setup({{"path", "C:\\docs\\served.hwp"}, {"paragraphs", {"첫 문서"}}, {"selection", {0, 0, 0, 4}}}));
  ASSERT_NO_FATAL_FAILURE(put_aside(server));
  window_ = window;  // the panel to watch is the first window's
  hangul_pid_ = window_pid;
  ASSERT_NO_FATAL_FAILURE(start_host_and_attach());
  ASSERT_NO_FATAL_FAILURE(open_panel());
  EXPECT_TRUE(wait_for([&] { return status_line() == "● 한글 연결됨 · served.hwp · 3쪽"; })) << status_line();
  ASSERT_NO_FATAL_FAILURE(ask_for(L"one", "하나"));
  EXPECT_NE(last_prompt().find("[문서]\n첫 문서\n[/문서]"), std::string::npos) << last_prompt();

  server.kill();
  ASSERT_NO_FATAL_FAILURE(ask(L"two"));
  EXPECT_TRUE(shows("한글 연결이 끊겼습니다. 다음 요청 때 다시 연결합니다."));

  StandIn next;
  ASSERT_TRUE(next.start(L"other:" + std::to_wstring(window_pid)));
  ASSERT_NO_FATAL_FAILURE(put_aside(next));
  ASSERT_TRUE(next.setup({{"paragraphs", {"새 문서"}}, {"selection", {0, 0, 0, 4}}}));
  ASSERT_NO_FATAL_FAILURE(ask_for(L"three", "새 글"));
  EXPECT_TRUE(shows("선택 영역 4자 함께 보냄", 2));
  EXPECT_NE(last_prompt().find("[문서]\n새 문서\n[/문서]"), std::string::npos) << last_prompt();
  ASSERT_NO_FATAL_FAILURE(apply_newest("선택 영역을 교체했습니다. 한글의 실행 취소(Ctrl+Z) 1회로 되돌릴 수 있습니다."));
  EXPECT_EQ(paragraphs(next), (std::vector<std::string>{"새 글"}));
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) { return lumaro::gui::gui_test_main(argc, argv); }
