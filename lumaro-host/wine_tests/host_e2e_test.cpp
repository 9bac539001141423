// End-to-end: the real lumaro-host.exe as a resident host in mock mode, with
// a private data folder, and test clients on the session's pipe. The host's
// path comes from LUMARO_TEST_HOST. Tests run one after another: there is one
// resident host per session and bitness.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "base/file_win.h"
#include "base/thread_win.h"
#include "host_harness_win.h"
#include "ipc/window_handle_win.h"

namespace lumaro {
namespace {

class HostE2E : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(host_exe().empty()) << "LUMARO_TEST_HOST is not set";
    data = fresh_dir();
    host = start_host(data);
    ASSERT_TRUE(host.process);
    ASSERT_TRUE(wait_for_log(data, host.pid, "파이프 서버 ")) << host_log(data, host.pid);
  }
  void TearDown() override {
    if (host.process && !host.wait(0)) {
      run_host_command(L"--quit");
      if (!host.wait(10000)) TerminateProcess(host.process.get(), 9);
    }
  }
  DWORD run_host_command(const std::wstring& args, DWORD* pid = nullptr) {
    HostProcess p = start_host(data, args);
    if (pid) *pid = p.pid;
    if (!p.process || !p.wait(kWaitMs)) return 0xFFFFFFFF;
    return p.exit_code();
  }
  // hello + open for a Notepad panel; returns after its "conn".
  void open_notepad(Client& c, WindowId w) {
    ASSERT_TRUE(c.connect());
    ASSERT_TRUE(c.send(HelloRequest{GetCurrentProcessId(), 64, "C:\\windows\\system32\\notepad.exe"}));
    ASSERT_TRUE(c.next_of<StateEvent>());
    ASSERT_TRUE(c.send(OpenRequest{w, "제목 없음 - 메모장"}));
    auto conn = c.next_of<ConnEvent>();
    ASSERT_TRUE(conn);
    EXPECT_EQ(conn->text, "메모장 연결됨 · 선택 영역 읽기");
  }
  std::string log() { return host_log(data, host.pid); }

  std::wstring data;
  HostProcess host;
};

TEST_F(HostE2E, MockAnswerStreamsInOrderWithItsTiming) {
  Client c;
  open_notepad(c, 0x1234);
  ASSERT_TRUE(c.send(SendRequest{0x1234, "정리해 줘", "a\n b \n", "claude", "", ""}));
  auto tool = c.next_of<ToolEvent>();
  ASSERT_TRUE(tool);
  EXPECT_EQ(tool->name, "read_document");
  EXPECT_EQ(tool->args, "6자");
  std::string text;
  std::vector<ULONGLONG> arrivals;
  for (int i = 0; i < 7; ++i) {
    auto piece = c.next_of<TextEvent>();
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->new_block, i == 0);
    EXPECT_EQ(piece->w, 0x1234u);
    arrivals.push_back(GetTickCount64());
    text += piece->text;
  }
  EXPECT_EQ(text, "○ a\n○ b");
  auto note = c.next_of<NoteEvent>();
  ASSERT_TRUE(note);
  EXPECT_EQ(note->text, "§session:mock-" + std::to_string(host.pid));
  auto done = c.next_of<DoneEvent>();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->error, "");
  // Seven pieces about 228 ms apart: the six gaps add up to well over a second.
  EXPECT_GE(arrivals.back() - arrivals.front(), 1000u);
  EXPECT_NE(log().find("요청 Claude 창 0x1234 글자 5 문맥 6바이트"), std::string::npos) << log();
}

TEST_F(HostE2E, StopAndBusyPanel) {
  Client c;
  open_notepad(c, 7);
  ASSERT_TRUE(c.send(SendRequest{7, "q", "line", "claude", "", ""}));
  ASSERT_TRUE(c.send(SendRequest{7, "again", "", "claude", "", ""}));
  auto busy = c.next_of<DoneEvent>();
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->error, "응답 중입니다. 멈춘 뒤 다시 보내십시오.");
  ASSERT_TRUE(c.next_of<TextEvent>());  // streaming has started
  ASSERT_TRUE(c.send(StopRequest{7}));
  auto done = c.next_of<DoneEvent>();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->error, "멈췄습니다");
}

TEST_F(HostE2E, SelectBroadcastsAndWritesSettings) {
  Client a, b;
  open_notepad(a, 1);
  open_notepad(b, 2);
  ASSERT_TRUE(a.send(SelectRequest{"chatgpt", "gpt-x@high"}));
  for (Client* c : {&a, &b}) {
    std::optional<StateEvent> state;
    while ((state = c->next_of<StateEvent>()) && state->provider != "chatgpt") {
    }
    ASSERT_TRUE(state);
    EXPECT_EQ(state->model, "gpt-x@high");
  }
  auto file = read_small_file(data + L"\\Lumaro\\settings.json", 1 << 20);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, "{\n  \"model\": \"gpt-x@high\",\n  \"models\": {},\n  \"provider\": \"chatgpt\"\n}\n");
}

TEST_F(HostE2E, ConnectionLimitRefusesThe257thAndNumbersWithoutGaps) {
  std::vector<Client> clients(256);
  for (auto& c : clients) ASSERT_TRUE(c.connect());
  ASSERT_TRUE(wait_for_log(data, host.pid, "파이프 연결 256\r\n"));
  Client extra;
  ASSERT_TRUE(extra.connect());
  EXPECT_TRUE(extra.closed_by_host(kWaitMs));
  EXPECT_TRUE(wait_for_log(data, host.pid, "파이프 연결 상한 초과, 거절"));
  clients[0].close();
  ASSERT_TRUE(wait_for_log(data, host.pid, "파이프 연결 끊김 1\r\n"));
  Client next;
  ASSERT_TRUE(next.connect());
  EXPECT_TRUE(wait_for_log(data, host.pid, "파이프 연결 257\r\n")) << "refused clients take no number";
}

TEST_F(HostE2E, AStalledClientDoesNotHoldUpOthers) {
  Client stalled;
  open_notepad(stalled, 1);
  // Each select broadcasts a state line to the stalled client, which never
  // reads: its pipe fills up and its connection thread waits on the write.
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(stalled.send(SelectRequest{"claude", std::string(200, 'm')}));
  Client c;
  open_notepad(c, 2);  // within the usual time-outs
  ASSERT_TRUE(c.send(UsageRequest{2, "gemini"}));
  auto note = c.next_of<NoteEvent>();
  ASSERT_TRUE(note);
  EXPECT_EQ(note->text, "§usage:[]");
}

TEST_F(HostE2E, AClientSendingAheadGetsEveryAnswer) {
  // The writer keeps thousands of requests ahead of the answers; the host
  // must interleave its writes with its reads instead of letting the
  // connection's outbox overflow.
  Client c;
  open_notepad(c, 4);
  constexpr int kRequests = 12000, kBatch = 200;
  std::string batch;
  for (int i = 0; i < kBatch; ++i) batch += encode(UsageRequest{4, "gemini"}) + "\n";
  UniqueHandle writer = start_thread([&c, &batch] {
    for (int sent = 0; sent < kRequests; sent += kBatch) {
      if (!c.write_raw(batch)) return;
    }
  });
  ASSERT_TRUE(writer);
  int notes = 0;
  while (notes < kRequests) {
    auto note = c.next_of<NoteEvent>(20000);
    if (!note) break;
    ++notes;
  }
  WaitForSingleObject(writer.get(), 20000);
  EXPECT_EQ(notes, kRequests);
}

TEST_F(HostE2E, SingleInstanceAndQuit) {
  DWORD second_pid = 0;
  EXPECT_EQ(run_host_command(L"", &second_pid), 0u);
  EXPECT_NE(host_log(data, second_pid).find("이미 실행 중, 종료"), std::string::npos);

  Client c;
  open_notepad(c, 3);
  DWORD quit_pid = 0;
  EXPECT_EQ(run_host_command(L"--quit", &quit_pid), 0u);
  EXPECT_NE(host_log(data, quit_pid).find("종료 요청 host 1개"), std::string::npos) << host_log(data, quit_pid);
  ASSERT_TRUE(host.wait(kWaitMs));
  EXPECT_EQ(host.exit_code(), 0u);
  const std::string text = log();
  const size_t request = text.find("종료 요청\r\n"), gone = text.find("파이프 연결 끊김 1"), end = text.rfind("종료\r\n");
  EXPECT_NE(request, std::string::npos) << text;
  EXPECT_NE(end, std::string::npos) << text;
  EXPECT_LT(request, end);
  (void)gone;  // connection threads end on their own; the process may exit first
}

TEST_F(HostE2E, QuitWithPanelsConnectedAndAnswersRunningEndsCleanlyEveryTime) {
  // Connection and job threads are still running when the host's loop ends;
  // the process must end without tearing down what they use.
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      host = start_host(data);
      ASSERT_TRUE(host.process);
      ASSERT_TRUE(wait_for_log(data, host.pid, "파이프 서버 ")) << log();
    }
    std::vector<Client> clients(3);
    for (size_t i = 0; i < clients.size(); ++i) {
      const WindowId w = 0x100 + static_cast<WindowId>(i);
      open_notepad(clients[i], w);
      ASSERT_TRUE(clients[i].send(SendRequest{w, "q", "some text\nmore", "claude", "", ""}));
    }
    ASSERT_TRUE(clients[0].next_of<ToolEvent>());  // the mock answers are under way
    EXPECT_EQ(run_host_command(L"--quit"), 0u);
    ASSERT_TRUE(host.wait(kWaitMs));
    EXPECT_EQ(host.exit_code(), 0u);
    const std::string text = log();
    ASSERT_GE(text.size(), 8u);
    EXPECT_EQ(text.substr(text.rfind("] ", text.size() - 3)), "] 종료\r\n") << text;
  }
}

TEST_F(HostE2E, StartUpLogsArgumentsAndTargetsAndTheHotkeyStopsTheHost) {
  const std::string text = log();
  EXPECT_NE(text.find("[host x64] 시작, 인자 [\""), std::string::npos) << text;
  EXPECT_NE(text.find("[host x64] 대상 목록 [\"notepad.exe\", \"cellwick.exe\", \"hwp.exe\"]"), std::string::npos) << text;
  EXPECT_NE(text.find("[host x64] 파이프 서버 \\\\.\\pipe\\lumaro-"), std::string::npos) << text;

  // The emergency hotkey arrives as WM_HOTKEY on the host's message-only window.
  HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"Lumaro.Host.x64", nullptr);
  ASSERT_TRUE(window);
  ASSERT_TRUE(PostMessageW(window, WM_HOTKEY, 0x5A1D, 0));
  ASSERT_TRUE(host.wait(kWaitMs));
  EXPECT_EQ(host.exit_code(), 0u);
  const std::string after = log();
  const size_t hotkey = after.find("비상 해제 단축키"), end = after.rfind("] 종료\r\n");
  EXPECT_NE(hotkey, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  EXPECT_LT(hotkey, end);
}

TEST_F(HostE2E, MockLoginTakesAMomentAndLogoutForgetsTheProvidersConversations) {
  TearDown();  // this test's host has the mock login switch set
  host = start_host(data, L"", {{L"LUMARO_MOCK_LOGIN", L"out"}});
  ASSERT_TRUE(host.process);
  ASSERT_TRUE(wait_for_log(data, host.pid, "파이프 서버 ")) << log();
  Client c;
  open_notepad(c, 5);
  ASSERT_TRUE(wait_for_log(data, host.pid, "로그인 상태 Gemini ")) << log();

  // Logging in: logging_in at once, in about 1.5 s later.
  auto state_of_claude = [&c](LoginState wanted) -> std::optional<ULONGLONG> {
    while (auto state = c.next_of<StateEvent>()) {
      if (state->providers[0].login == wanted) return GetTickCount64();
    }
    return std::nullopt;
  };
  ASSERT_TRUE(c.send(LoginRequest{5, "claude", ""}));
  const auto logging_in = state_of_claude(LoginState::logging_in);
  ASSERT_TRUE(logging_in);
  const auto in = state_of_claude(LoginState::in);
  ASSERT_TRUE(in);
  EXPECT_GE(*in - *logging_in, 1200u);
  EXPECT_LE(*in - *logging_in, 5000u);

  // A conversation to continue, then a logout: out again, and the next
  // question starts a new conversation.
  ASSERT_TRUE(c.send(ResetRequest{5, "claude", "conv-1"}));
  auto session_note = [&c]() -> std::string {
    while (auto note = c.next_of<NoteEvent>()) {
      if (note->text.starts_with("§session:")) return note->text;
    }
    return "(none)";
  };
  ASSERT_TRUE(c.send(SendRequest{5, "q", "", "claude", "", ""}));
  EXPECT_EQ(session_note(), "§session:conv-1");
  ASSERT_TRUE(c.next_of<DoneEvent>());
  ASSERT_TRUE(c.send(LogoutRequest{5, "claude"}));
  ASSERT_TRUE(state_of_claude(LoginState::out));
  ASSERT_TRUE(c.send(SendRequest{5, "q", "", "claude", "", ""}));
  EXPECT_EQ(session_note(), "§session:mock-" + std::to_string(host.pid));
}

TEST(HostE2EQuit, QuitWithoutAHostSaysSoAndEndsAtOnce) {
  const std::wstring data = fresh_dir();
  const ULONGLONG start = GetTickCount64();
  HostProcess quit = start_host(data, L"--quit");
  ASSERT_TRUE(quit.process);
  ASSERT_TRUE(quit.wait(kWaitMs));
  EXPECT_LT(GetTickCount64() - start, 5000u);
  EXPECT_EQ(quit.exit_code(), 0u);
  const std::string text = host_log(data, quit.pid);
  EXPECT_NE(text.find("종료 요청 host 0개"), std::string::npos) << text;
}

TEST(HostE2EHelper, AWindowThatNeverAnswersTimesOutAfterAboutThreeSeconds) {
  // The window's thread is blocked: neither the query nor the hook's attach
  // message is ever handled.
  struct Blocked {
    HWND window = nullptr;
    DWORD error = 0;
    UniqueHandle created{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  } blocked;
  UniqueHandle thread = start_thread([&blocked] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LumaroTestSilentWindow";
    RegisterClassW(&wc);
    blocked.window = CreateWindowExW(0, wc.lpszClassName, L"silent", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     wc.hInstance, nullptr);
    blocked.error = GetLastError();
    SetEvent(blocked.created.get());
    WaitForSingleObject(blocked.release.get(), INFINITE);
    if (blocked.window) DestroyWindow(blocked.window);
  });
  ASSERT_TRUE(thread);
  ASSERT_EQ(WaitForSingleObject(blocked.created.get(), kWaitMs), WAIT_OBJECT_0);
  ASSERT_TRUE(blocked.window) << blocked.error;

  const std::wstring data = fresh_dir();
  const ULONGLONG start = GetTickCount64();
  HostProcess helper = start_host(data, L"--helper --hwnd " + std::to_wstring(reinterpret_cast<uintptr_t>(blocked.window)));
  ASSERT_TRUE(helper.process);
  const bool ended = helper.wait(kWaitMs);
  const ULONGLONG took = GetTickCount64() - start;
  SetEvent(blocked.release.get());
  WaitForSingleObject(thread.get(), kWaitMs);
  ASSERT_TRUE(ended);
  EXPECT_EQ(helper.exit_code(), 1u);
  EXPECT_GE(took, 3000u);
  EXPECT_LT(took, 8000u);
  const std::string text = host_log(data, helper.pid);
  EXPECT_NE(text.find("보조 host. hwnd=" + hex_window(blocked.window) + " 시간 초과"), std::string::npos) << text;
}

TEST(HostE2ETargets, TargetListComesFromTheDataFolder) {
  const std::wstring data = fresh_dir();
  CreateDirectoryW((data + L"\\Lumaro").c_str(), nullptr);
  ASSERT_TRUE(write_whole_file(data + L"\\Lumaro\\targets.txt",
                               "# my editors\n  \"C:\\Apps\\HWP.EXE\"   # word processor\nEditor.exe\nhwp.exe\n")
                  .ok());
  DWORD pid = 0;
  HostProcess p = start_host(data, L"--release");
  pid = p.pid;
  ASSERT_TRUE(p.wait(kWaitMs));
  EXPECT_NE(host_log(data, pid).find("대상 목록 [\"hwp.exe\", \"editor.exe\"]"), std::string::npos) << host_log(data, pid);
}

}  // namespace
}  // namespace lumaro
