// The chat engine driven through its requests, with an in-memory environment
// (settings, clock, switches), fake workers and real threads for the jobs.
// Mock mode is on unless a test turns it off; its pauses are skipped.
#include "engine/chat_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "hwp/hangul_steps.h"
#include "ipc/answer_notes.h"
#include "ipc/codec.h"
#include "log/log.h"
#include "engine/prompt.h"
#include "mock/mock_steps.h"
#include "support/fake_workers.h"

namespace lumaro {

void PrintTo(const DocumentRead& r, std::ostream* os) {
  *os << (r.path ? *r.path : "(unsaved)") << (r.selection ? " selection" : " caret");
}

namespace {

using namespace std::chrono_literals;

class TestEnv final : public ChatEnv {
 public:
  ~TestEnv() override { join_all(); }

  ProviderSettings load_settings() override { return loaded; }
  Result<void, UserText> save_settings(const ProviderSettings& s) override {
    saved.push_back(s);
    if (save_error) return UserText{*save_error};
    return {};
  }
  bool mock_mode() override { return mock; }
  bool mock_login_out() override { return login_out; }
  uint32_t host_pid() override { return 4242; }
  Clock::time_point now() override { return clock; }
  bool spawn(std::function<void()> work) override {
    std::lock_guard lock(threads_mutex);
    threads.emplace_back([this, work = std::move(work)] {
      {
        std::unique_lock gate_lock(gate_mutex);
        gate_cv.wait(gate_lock, [&] { return gate_open; });
      }
      work();
    });
    return true;
  }
  // While closed, new worker threads wait before doing anything.
  void set_gate(bool open) {
    std::lock_guard lock(gate_mutex);
    gate_open = open;
    gate_cv.notify_all();
  }
  void sleep_ms(unsigned ms) override { slept_ms += ms; }
  std::optional<ConnectorSpec> connector_for(const std::string&, const TargetApp&) override {
    return ConnectorSpec{"C:\\apps\\cellwick-cli.exe", {"mcp", "--connect", "127.0.0.1:7979"}, 7979};
  }

  void join_all() {
    for (;;) {
      std::vector<std::thread> batch;
      {
        std::lock_guard lock(threads_mutex);
        batch.swap(threads);
      }
      if (batch.empty()) return;
      for (auto& t : batch) t.join();
    }
  }

  ProviderSettings loaded;
  std::vector<ProviderSettings> saved;
  std::optional<std::string> save_error;
  bool mock = true;
  bool login_out = false;
  Clock::time_point clock{};
  std::atomic<unsigned> slept_ms{0};
  std::mutex threads_mutex;
  std::vector<std::thread> threads;
  std::mutex gate_mutex;
  std::condition_variable gate_cv;
  bool gate_open = true;
};

// A connection's outbox as a decoded, waitable list of events.
class Client final : public LineSink {
 public:
  void push(std::string line) override {
    auto event = decode_event(line);
    ASSERT_TRUE(event) << line;
    std::lock_guard lock(m_);
    events_.push_back(std::move(*event));
    lines_.push_back(std::move(line));
    cv_.notify_all();
  }
  // Waits until an event of type T has arrived; returns all events so far.
  template <typename T>
  std::vector<Event> wait_for() {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, 10s, [&] {
      for (auto& e : events_) {
        if (std::holds_alternative<T>(e)) return true;
      }
      return false;
    });
    return events_;
  }
  std::vector<Event> take() {
    std::lock_guard lock(m_);
    lines_.clear();
    return std::exchange(events_, {});
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(m_);
    return lines_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Event> events_;
  std::vector<std::string> lines_;
};

std::vector<std::string> encoded(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (auto& e : events) out.push_back(encode(e));
  return out;
}

template <typename T>
std::vector<T> only(const std::vector<Event>& events) {
  std::vector<T> out;
  for (auto& e : events) {
    if (auto* t = std::get_if<T>(&e)) out.push_back(*t);
  }
  return out;
}

class ChatEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    registry.insert(1, a);
    registry.insert(2, b);
    take_captured_log_lines();
  }
  void TearDown() override { env.join_all(); }

  void hello(ConnectionId c, const std::string& exe) { engine.dispatch(c, HelloRequest{100 + c, 64, exe}); }
  void open(ConnectionId c, WindowId w, const std::string& title = "제목") { engine.dispatch(c, OpenRequest{w, title}); }
  void send(ConnectionId c, WindowId w, const std::string& text, const std::string& context = "",
            const std::string& provider = "claude", const std::string& preset = "") {
    engine.dispatch(c, SendRequest{w, text, context, provider, "", preset});
  }
  // Runs a turn to its "done" and returns its events.
  std::vector<Event> turn(ConnectionId c, WindowId w, const std::string& text, const std::string& context = "") {
    auto& client = c == 1 ? *a : *b;
    client.take();
    send(c, w, text, context);
    client.wait_for<DoneEvent>();
    env.join_all();
    return client.take();
  }
  // Notepad's panel 7 on connection 1, its questions going to the workers'
  // tool jobs with every provider logged in.
  void notepad_panel_with_tools() {
    env.mock = false;
    workers.probed = {{LoginState::in, LoginState::in, LoginState::in}};
    workers.tool_job_starts = true;
    hello(1, "C:\\Windows\\notepad.exe");
    open(1, 7);
    env.join_all();
  }
  PanelSession session(ConnectionId c, WindowId w) {
    return engine.panel_session({c, w}).value();  // throws when there is none
  }

  TestEnv env;
  ConnectionRegistry registry;
  FakeWorkers workers;
  ChatEngine engine{env, registry, workers};
  std::shared_ptr<Client> a = std::make_shared<Client>(), b = std::make_shared<Client>();
};

TEST_F(ChatEngineTest, HelloAnswersWithStateAndRefreshesAccountsAtMostOncePerMinute) {
  hello(1, "C:\\Windows\\notepad.exe");
  auto events = a->wait_for<StateEvent>();
  EXPECT_TRUE(std::holds_alternative<StateEvent>(events.front()));
  env.join_all();  // the refresh ran: mock mode reports every provider logged in
  EXPECT_TRUE(b->take().size() == 3 && only<StateEvent>(a->take()).back().providers[2].login == LoginState::in);

  env.clock += 30s;
  hello(1, "C:\\Windows\\notepad.exe");
  env.join_all();
  EXPECT_EQ(a->take().size(), 1u);  // the state answer only, no refresh
  env.clock += 31s;
  hello(1, "C:\\Windows\\notepad.exe");
  env.join_all();
  EXPECT_EQ(a->take().size(), 4u);  // answer + a broadcast per provider

  auto log = take_captured_log_lines();
  EXPECT_EQ(log.front(), "hook 인사 연결 1 pid=101 64비트 C:\\Windows\\notepad.exe");
  EXPECT_EQ(std::count(log.begin(), log.end(), "로그인 상태 Claude LoggedIn"), 2);
}

TEST_F(ChatEngineTest, OpenReportsTheTargetKindInItsConnText) {
  struct Case {
    std::string exe, title, text;
    bool ok;
  };
  const std::string long_title = "가나다라마바사아자차카타파하거너더러머버서어저처커터퍼허고노도로모보소오조초코토포호";
  const Case cases[] = {
      {"C:\\Windows\\system32\\NOTEPAD.EXE", "메모", "메모장 연결됨 · 선택 영역 읽기", true},
      {"D:\\tools\\my.tool.exe", "t", "my 연결됨 · 선택 영역 읽기", true},
      {"C:\\Office\\WINWORD.EXE", "문서1", "Word 연결됨 · 작업창", true},
      {"browser:edge", long_title, "Edge 연결됨 · " + long_title.substr(0, 40 * 3), true},
      {"browser:", "page", "브라우저 연결됨 · page", true},
      {"C:\\apps\\cellwick.exe", "book", "Cellwick 연결 확인 중", true},
  };
  WindowId w = 10;
  for (const auto& c : cases) {
    hello(1, c.exe);
    a->take();
    open(1, ++w, c.title);
    auto conn = only<ConnEvent>(a->wait_for<ConnEvent>());
    ASSERT_FALSE(conn.empty()) << c.exe;
    EXPECT_EQ(conn.front().text, c.text) << c.exe;
    EXPECT_EQ(conn.front().w, w);
    env.join_all();
  }
  // The connector check reports its own outcome afterwards; in mock mode too
  // it is the preflight's (which passes a missing connector in mock mode).
  auto conn = only<ConnEvent>(a->take());
  ASSERT_EQ(conn.size(), 2u);
  EXPECT_EQ(conn.back().text, "Cellwick 연결 점검 실패");
  EXPECT_FALSE(session(1, w).ready);
  EXPECT_EQ(workers.calls().back(), "connector_preflight Cellwick C:\\apps\\cellwick.exe");
}

TEST_F(ChatEngineTest, MockTurnStreamsToolTextSessionNoteAndDone) {
  hello(1, "C:\\Windows\\notepad.exe");
  open(1, 7);
  env.join_all();
  auto events = turn(1, 7, "요약", "a\r\n  b  \n");
  ASSERT_EQ(events.size(), 1 + 7 + 1 + 1u) << testing::PrintToString(encoded(events));
  EXPECT_EQ(encode(events[0]), R"({"args":"9자","name":"read_document","t":"tool","w":7})");
  std::string text;
  for (size_t i = 1; i <= 7; ++i) {
    auto& piece = std::get<TextEvent>(events[i]);
    EXPECT_EQ(piece.new_block, i == 1);
    text += piece.text;
  }
  EXPECT_EQ(text, "○ a\n○ b");
  EXPECT_EQ(std::get<NoteEvent>(events[8]).text, "§session:mock-4242");
  EXPECT_EQ(std::get<DoneEvent>(events[9]).error, "");
  EXPECT_EQ(env.slept_ms.load(), 300u + 7 * 228 + 100);
  EXPECT_EQ(session(1, 7).resume_ids.at("claude"), "mock-4242");
  EXPECT_FALSE(session(1, 7).job);

  auto log = take_captured_log_lines();
  EXPECT_NE(std::find(log.begin(), log.end(), "요청 Claude 창 0x7 글자 2 문맥 9바이트"), log.end());
}

TEST_F(ChatEngineTest, RefusalsEndTheTurnWithTheirSentence) {
  hello(1, "C:\\Windows\\notepad.exe");
  open(1, 7);
  env.join_all();
  a->take();

  send(1, 99, "no panel");
  EXPECT_EQ(only<DoneEvent>(a->take()).at(0).error, "창 정보가 없습니다. 패널을 닫았다 다시 여십시오.");

  send(1, 7, "", "", "claude", "nonexistent");
  EXPECT_EQ(only<DoneEvent>(a->take()).at(0).error,
            "프리셋에 쓸 글이 없습니다. 글을 선택하거나 입력한 뒤 다시 보내십시오.");

  engine.set_login_state(Provider::chatgpt, LoginState::missing);
  send(1, 7, "q", "", "chatgpt");
  EXPECT_EQ(only<DoneEvent>(a->take()).at(0).error, "Codex CLI (OpenAI) 이 설치되어 있지 않습니다. 설치 후 다시 시도하십시오.");

  env.mock = false;  // the workers have no tool runner: the turn ends with its message
  send(1, 7, "q");
  auto done = only<DoneEvent>(a->take());
  ASSERT_EQ(done.size(), 1u);
  EXPECT_NE(done[0].error.find("Claude 를 실행하지 못했습니다: "), std::string::npos);
  EXPECT_FALSE(session(1, 7).job);  // the panel is idle again
}

TEST_F(ChatEngineTest, BusyPanelRefusesASecondQuestionAndStopEndsTheTurn) {
  hello(1, "C:\\Windows\\notepad.exe");
  open(1, 7);
  env.join_all();
  a->take();
  env.set_gate(false);  // the job exists but has not produced anything yet
  send(1, 7, "first", "line one\nline two");
  send(1, 7, "second", "y");
  EXPECT_EQ(only<DoneEvent>(a->take()).at(0).error, "응답 중입니다. 멈춘 뒤 다시 보내십시오.");
  engine.dispatch(1, StopRequest{7});
  EXPECT_TRUE(session(1, 7).stopped);
  env.set_gate(true);
  a->wait_for<DoneEvent>();
  env.join_all();
  auto events = a->take();
  EXPECT_TRUE(only<TextEvent>(events).empty());
  EXPECT_EQ(only<DoneEvent>(events).at(0).error, "멈췄습니다");
  EXPECT_EQ(only<NoteEvent>(events).at(0).text, "§session:mock-4242");
  EXPECT_FALSE(session(1, 7).stopped);

  // The next question is accepted and continues the same conversation.
  events = turn(1, 7, "again");
  EXPECT_EQ(only<DoneEvent>(events).at(0).error, "");
  std::string answer;
  for (auto& piece : only<TextEvent>(events)) answer += piece.text;
  EXPECT_EQ(answer, "가짜 공급자 응답입니다. 문서 내용이 없어 요청만 확인했습니다.");
  EXPECT_EQ(only<NoteEvent>(events).at(0).text, "§session:mock-4242");

  engine.dispatch(1, ResetRequest{7, "claude", "conv_1-A"});
  events = turn(1, 7, "third");
  EXPECT_EQ(only<NoteEvent>(events).at(0).text, "§session:conv_1-A");
}

TEST_F(ChatEngineTest, ClosingAPanelCancelsItsJob) {
  hello(1, "C:\\Windows\\notepad.exe");
  open(1, 7);
  env.join_all();
  a->take();
  env.set_gate(false);
  send(1, 7, "q", "doc");
  engine.dispatch(1, CloseRequest{7});
  env.set_gate(true);
  a->wait_for<DoneEvent>();
  env.join_all();
  auto events = a->take();
  EXPECT_TRUE(only<TextEvent>(events).empty());
  EXPECT_EQ(only<DoneEvent>(events).at(0).error, "멈췄습니다");
  EXPECT_EQ(engine.panel_count(), 0u);
}

TEST_F(ChatEngineTest, ImagesAreBoundedAndTakenByTheNextAcceptedTurn) {
  hello(1, "C:\\Windows\\notepad.exe");
  open(1, 7);
  env.join_all();
  for (int i = 0; i < 5; ++i) engine.dispatch(1, ImageRequest{7, "data:image/png;base64,QUJD"});
  EXPECT_EQ(session(1, 7).pending_images.size(), 4u);
  send(1, 7, "", "", "claude", "unknown-preset");  // refused before the images are taken
  EXPECT_EQ(session(1, 7).pending_images.size(), 4u);
  turn(1, 7, "look");
  EXPECT_TRUE(session(1, 7).pending_images.empty());
}

TEST_F(ChatEngineTest, ResetKeepsOnlyWellFormedIds) {
  hello(1, "C:\\Windows\\notepad.exe");
  open(1, 7);
  struct Case {
    std::string id;
    bool kept;
  };
  const Case cases[] = {{"abc-DEF_123", true},
                        {std::string(128, 'x'), true},
                        {std::string(129, 'x'), false},
                        {"a.b", false},
                        {"", false},
                        {"한글", false}};
  for (const auto& c : cases) {
    engine.dispatch(1, ResetRequest{7, "gemini", "old"});
    engine.dispatch(1, ResetRequest{7, "unknown", c.id});
    const auto ids = session(1, 7).resume_ids;
    EXPECT_EQ(ids.count("gemini"), 0u) << c.id;  // every provider was cleared
    EXPECT_EQ(ids.count("claude"), c.kept ? 1u : 0u) << c.id;
  }
}

TEST_F(ChatEngineTest, SelectSavesAndBroadcastsEvenWhenSavingFails) {
  hello(1, "C:\\Windows\\notepad.exe");
  env.join_all();
  a->take();
  b->take();
  engine.dispatch(2, SelectRequest{"gemini", "not-in-any-list"});
  ASSERT_EQ(env.saved.size(), 1u);
  EXPECT_EQ(env.saved[0].provider, "gemini");
  EXPECT_EQ(env.saved[0].model, "not-in-any-list");
  for (auto* client : {a.get(), b.get()}) {
    auto state = only<StateEvent>(client->take());
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].provider, "gemini");
    EXPECT_EQ(state[0].model, "not-in-any-list");
  }
  env.save_error = "디스크 가득";
  engine.dispatch(1, SelectRequest{"GEMINI", ""});
  EXPECT_EQ(only<StateEvent>(a->take()).at(0).provider, "claude");  // unknown id
  auto log = take_captured_log_lines();
  EXPECT_EQ(log.back(), "설정 저장 실패 디스크 가득");
}

TEST_F(ChatEngineTest, SessionLimitAndConnectionEnd) {
  hello(1, "C:\\Windows\\notepad.exe");
  hello(2, "C:\\Windows\\notepad.exe");
  env.join_all();
  for (WindowId w = 1; w <= 513; ++w) open(1, w);
  a->take();
  open(2, 1);  // the limit is per host, not per connection
  EXPECT_EQ(only<ConnEvent>(b->take()).size(), 1u);  // still told its status
  send(2, 1, "q");
  EXPECT_EQ(only<DoneEvent>(b->take()).at(0).error, "창 정보가 없습니다. 패널을 닫았다 다시 여십시오.");

  env.set_gate(false);
  send(1, 1, "q", "doc");  // a running job on connection 1
  registry.remove(1);
  engine.forget_connection(1);
  env.set_gate(true);
  env.join_all();
  EXPECT_EQ(engine.panel_count(), 0u);
  EXPECT_FALSE(engine.connection_info(1).has_value());  // neither its exe nor its pid is kept
  EXPECT_EQ(engine.connection_info(2), (ConnectionInfo{"C:\\Windows\\notepad.exe", 102}));
  EXPECT_TRUE(only<TextEvent>(a->take()).empty());  // the cancelled job's output went nowhere
  open(2, 1);  // room again
  EXPECT_NO_THROW(session(2, 1));
}

TEST_F(ChatEngineTest, ShortAnswersAndOddRequests) {
  hello(1, "C:\\Windows\\notepad.exe");
  open(1, 7);
  env.join_all();
  a->take();
  engine.dispatch(1, UsageRequest{7, "gemini"});
  engine.dispatch(1, ApplyRequest{7, "answer"});
  engine.dispatch(1, ApplyRequest{99, "answer"});
  auto notes = only<NoteEvent>(a->take());
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].text, "§usage:[]");
  EXPECT_EQ(notes[1].text, "이 앱은 패널에서 직접 적용합니다.");
  EXPECT_EQ(notes[2].text, "이 앱은 패널에서 직접 적용합니다.");
  engine.dispatch(1, StopRequest{99});
  engine.dispatch(1, CloseRequest{99});
  engine.dispatch(1, CloseRequest{7});
  EXPECT_TRUE(a->take().empty());
}

TEST_F(ChatEngineTest, MockLoginSwitchDecidesTheRefreshAndLoggingInSurvivesIt) {
  env.login_out = true;
  engine.set_login_state(Provider::claude, LoginState::logging_in);
  engine.start_account_refresh();
  env.join_all();
  auto state = engine.build_state_event();
  EXPECT_EQ(state.providers[0].login, LoginState::logging_in);
  EXPECT_EQ(state.providers[1].login, LoginState::out);
  mock_login_flag() = true;
  engine.start_account_refresh();
  env.join_all();
  EXPECT_EQ(engine.build_state_event().providers[2].login, LoginState::in);
  mock_login_flag() = false;
}

// ---- outside mock mode: the workers -----------------------------------------

TEST_F(ChatEngineTest, ToolTurnReachesTheWorkersAndItsItemsReachThePanel) {
  env.mock = false;
  workers.probed = {{LoginState::in, LoginState::in, LoginState::in}};  // else the turn stops at "missing"
  workers.tool_job_starts = true;
  workers.codex_notes = {"§model:gpt-x", "§effort:high"};
  hello(1, "C:\\Windows\\notepad.exe");
  open(1, 7);
  env.join_all();
  engine.dispatch(1, ResetRequest{7, "chatgpt", "conv-1"});
  engine.dispatch(1, ImageRequest{7, "data:image/png;base64,QUJD"});
  a->take();

  engine.dispatch(1, SendRequest{7, "요약", "본문", "chatgpt", "gpt-x@high", ""});
  const auto turns = workers.turns();
  ASSERT_EQ(turns.size(), 1u);
  const TurnRequest& request = turns[0];
  EXPECT_EQ(request.reply.connection, 1u);
  EXPECT_EQ(request.reply.window, 7u);
  EXPECT_EQ(request.reply.provider, Provider::chatgpt);
  EXPECT_EQ(request.model, "gpt-x@high");
  EXPECT_EQ(request.resume_id, "conv-1");
  EXPECT_EQ(request.images, std::vector<std::string>{"data:image/png;base64,QUJD"});
  EXPECT_NE(request.message.find("본문"), std::string::npos);
  EXPECT_FALSE(request.system_prompt.empty());
  EXPECT_FALSE(request.connector);
  EXPECT_TRUE(session(1, 7).pending_images.empty());

  // The panel is busy until the job delivers its finished item; a stop
  // reaches the job's own handle.
  send(1, 7, "again", "", "chatgpt");
  EXPECT_EQ(only<DoneEvent>(a->take()).at(0).error, "응답 중입니다. 멈춘 뒤 다시 보내십시오.");
  EXPECT_EQ(workers.turns().size(), 1u);
  engine.dispatch(1, StopRequest{7});
  EXPECT_TRUE(workers.last_job()->cancelled());

  engine.deliver(request.reply, ToolItem{"shell", "ls"});
  engine.deliver(request.reply, TextItem{"답", true});
  engine.deliver(request.reply, FinishedItem{"conv-2", std::nullopt});
  EXPECT_EQ(encoded(a->take()),
            (std::vector<std::string>{R"({"args":"ls","name":"shell","t":"tool","w":7})",
                                      R"({"new":true,"t":"text","text":"답","w":7})",
                                      R"({"t":"note","text":"§model:gpt-x","w":7})",
                                      R"({"t":"note","text":"§effort:high","w":7})",
                                      R"({"t":"note","text":"§session:conv-2","w":7})",
                                      R"({"error":"멈췄습니다","t":"done","w":7})"}));
  EXPECT_EQ(session(1, 7).resume_ids.at("chatgpt"), "conv-2");
  EXPECT_FALSE(session(1, 7).job);
  const auto calls = workers.calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "codex_turn_notes conv-2"), calls.end());

  // Other providers' conversations leave the chatgpt notes alone.
  workers.tool_job_starts = false;
  send(1, 7, "q", "", "gemini");
  EXPECT_EQ(only<DoneEvent>(a->take()).at(0).error, "Gemini 를 실행하지 못했습니다: 이 시험에는 도구 실행기가 없습니다");
  EXPECT_EQ(workers.turns().back().reply.provider, Provider::gemini);
}

TEST_F(ChatEngineTest, AnEarlierTurnsOutputAndEndLeaveTheReopenedPanelsTurnAlone) {
  notepad_panel_with_tools();
  send(1, 7, "first");
  const TurnRequest old_turn = workers.turns().back();
  engine.dispatch(1, CloseRequest{7});  // cancels the job, which has not ended yet
  open(1, 7);
  engine.dispatch(1, ResetRequest{7, "claude", "conv-new"});
  send(1, 7, "second");
  const TurnRequest new_turn = workers.turns().back();
  ASSERT_NE(old_turn.reply.turn, new_turn.reply.turn);
  engine.dispatch(1, StopRequest{7});
  a->take();

  // The cancelled job's last output and its end reach nobody.
  engine.deliver(old_turn.reply, TextItem{"old", true});
  engine.deliver(old_turn.reply, FinishedItem{"conv-old", std::string("멈췄습니다")});
  EXPECT_TRUE(a->take().empty());
  const PanelSession busy = session(1, 7);
  EXPECT_TRUE(busy.job);
  EXPECT_TRUE(busy.stopped);
  EXPECT_EQ(busy.resume_ids.at("claude"), "conv-new");
  send(1, 7, "third");
  EXPECT_EQ(only<DoneEvent>(a->take()).at(0).error, "응답 중입니다. 멈춘 뒤 다시 보내십시오.");

  // The new turn's own output and end still do.
  engine.deliver(new_turn.reply, TextItem{"new", true});
  engine.deliver(new_turn.reply, FinishedItem{"conv-new2", std::nullopt});
  EXPECT_EQ(encoded(a->take()), (std::vector<std::string>{R"({"new":true,"t":"text","text":"new","w":7})",
                                                           R"({"t":"note","text":"§session:conv-new2","w":7})",
                                                           R"({"error":"멈췄습니다","t":"done","w":7})"}));
  EXPECT_FALSE(session(1, 7).job);
  EXPECT_EQ(session(1, 7).resume_ids.at("claude"), "conv-new2");
}

TEST_F(ChatEngineTest, TwoQuestionsAtOnceStartOneTurnAndRefuseTheOtherAsBusy) {
  // The two questions race between the panel's first check and its claim (a
  // long document makes building the prompt, which lies between, take a
  // while); whichever loses is told the panel is busy, however it lost.
  notepad_panel_with_tools();
  const std::string document(256 * 1024, 'x');
  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    a->take();
    const size_t turns_before = workers.turns().size();
    std::atomic<int> ready{0};
    auto ask = [&] {
      ++ready;
      while (ready.load() < 2) {
      }
      send(1, 7, "q", document);
    };
    std::thread first(ask), second(ask);
    first.join();
    second.join();
    ASSERT_EQ(workers.turns().size(), turns_before + 1) << round;
    const auto refusals = only<DoneEvent>(a->take());
    ASSERT_EQ(refusals.size(), 1u) << round;
    ASSERT_EQ(refusals[0].error, "응답 중입니다. 멈춘 뒤 다시 보내십시오.") << round;
    engine.deliver(workers.turns().back().reply, FinishedItem{});
  }
}

TEST_F(ChatEngineTest, AccountStepsOutsideMockModeGoToTheWorkers) {
  env.mock = false;
  hello(1, "browser:edge");
  open(1, 7);
  env.join_all();
  a->take();
  take_captured_log_lines();

  // A tool that is not there: the note says so and nothing changes.
  engine.dispatch(1, LoginRequest{7, "gemini", "console"});
  EXPECT_EQ(only<NoteEvent>(a->take()).at(0).text, "Gemini CLI (Google) 이 설치되어 있지 않습니다");
  EXPECT_EQ(engine.build_state_event().providers[2].login, LoginState::missing);

  // A login that starts: logging_in until the workers report its end.
  workers.login_starts = true;
  workers.account = nlohmann::json{{"installed", true}, {"loggedIn", true}, {"provider", "gemini"}};
  engine.dispatch(1, LoginRequest{7, "gemini", "console"});
  const auto logins = workers.logins();
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[1].w, 7u);
  EXPECT_EQ(logins[1].connection, 1u);
  EXPECT_EQ(logins[1].provider, Provider::gemini);
  EXPECT_EQ(logins[1].method, "console");
  EXPECT_TRUE(logins[1].browser);
  auto events = a->take();
  EXPECT_EQ(only<StateEvent>(events).at(0).providers[2].login, LoginState::logging_in);
  EXPECT_EQ(only<NoteEvent>(events).at(0).text, "Gemini 로그인을 시작했습니다. 브라우저에서 로그인을 마치십시오.");

  workers.probed[Provider::gemini] = LoginState::in;
  login_finished(engine, 7, 1, Provider::gemini);
  events = a->take();
  EXPECT_EQ(only<StateEvent>(events).at(0).providers[2].login, LoginState::in);
  EXPECT_EQ(only<NoteEvent>(events).at(0).text, R"(§account:{"installed":true,"loggedIn":true,"provider":"gemini"})");
  EXPECT_EQ(take_captured_log_lines().back(), "로그인 끝 Gemini LoggedIn");

  // Logout: the workers' sentence on failure; on success the state, the
  // forgotten conversations and the note. The account note follows both.
  engine.dispatch(1, ResetRequest{7, "gemini", "g-1"});
  struct Case {
    bool succeeds;
    std::string note;
    LoginState state;
    size_t resume_ids;
  };
  const Case cases[] = {{false, "Gemini CLI (Google) 이 설치되어 있지 않습니다", LoginState::in, 1},
                        {true, "Gemini 에서 로그아웃했습니다", LoginState::out, 0}};
  for (const Case& c : cases) {
    workers.logout_succeeds = c.succeeds;
    engine.dispatch(1, LogoutRequest{7, "gemini"});
    a->wait_for<NoteEvent>();
    env.join_all();
    auto notes = only<NoteEvent>(a->take());
    ASSERT_EQ(notes.size(), 2u) << c.note;
    EXPECT_EQ(notes[0].text, c.note);
    EXPECT_TRUE(notes[1].text.starts_with("§account:")) << notes[1].text;
    EXPECT_EQ(engine.build_state_event().providers[2].login, c.state) << c.note;
    EXPECT_EQ(session(1, 7).resume_ids.size(), c.resume_ids) << c.note;
  }

  // Usage is only ever asked of the Claude tool.
  workers.usage = {{"5시간", 42, "3pm"}};
  engine.dispatch(1, UsageRequest{7, "claude"});
  a->wait_for<NoteEvent>();
  env.join_all();
  EXPECT_EQ(only<NoteEvent>(a->take()).at(0).text, R"(§usage:[{"name":"5시간","pct":42,"reset":"3pm"}])");
  const auto calls = workers.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "claude_usage"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "logout gemini"), 2);
}

TEST_F(ChatEngineTest, PanelChecksComeFromTheWorkersAndDecideReadiness) {
  env.mock = false;
  struct Case {
    std::string exe;
    std::optional<PanelCheck> connector;
    PanelCheck hangul;
    std::string call;
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"C:\\apps\\cellwick.exe", PanelCheck{true, "Cellwick 연결됨"}, {}, "connector_preflight Cellwick C:\\apps\\cellwick.exe",
       "Cellwick 연결됨", true},
      {"C:\\apps\\cellwick.exe", std::nullopt, {}, "connector_preflight Cellwick C:\\apps\\cellwick.exe",
       "Cellwick 연결 점검 실패", false},
      {"C:\\Hnc\\Hwp.exe", std::nullopt, {true, "한글 연결됨"}, "hangul_status 5 101", "한글 연결됨", true},
      {"C:\\Hnc\\Hwp.exe", std::nullopt, {false, "한글 문서 연결 안 됨"}, "hangul_status 5 101", "한글 문서 연결 안 됨", false},
  };
  hello(1, "C:\\Windows\\notepad.exe");
  env.join_all();  // the account refresh is done; later hellos within the minute start none
  for (const Case& c : cases) {
    workers.connector_check = c.connector;
    workers.hangul_check = c.hangul;
    hello(1, c.exe);
    engine.dispatch(1, CloseRequest{5});
    open(1, 5);
    env.join_all();
    auto conn = only<ConnEvent>(a->take());
    ASSERT_EQ(conn.size(), 2u) << c.text;
    EXPECT_TRUE(conn[0].ok) << c.text;  // "checking"
    EXPECT_EQ(conn[1].text, c.text);
    EXPECT_EQ(conn[1].ok, c.ok) << c.text;
    EXPECT_EQ(session(1, 5).ready, c.ok) << c.text;
    EXPECT_EQ(workers.calls().back(), c.call);
  }
}

TEST_F(ChatEngineTest, HangulQuestionsAreReadByTheWorkersThenAskedAndApplied) {
  hello(1, "C:\\Program Files\\Hnc\\Hwp.exe");
  open(1, 5);
  env.join_all();
  a->take();

  // A read that fails ends the turn with its sentence and starts no job.
  send(1, 5, "요약", "panel text is not the document");
  a->wait_for<DoneEvent>();
  env.join_all();
  auto events = a->take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<DoneEvent>(events[0]).error, "한글 문서를 읽지 못했습니다");
  EXPECT_EQ(workers.calls().back(), "hangul_read 5 101");

  // A read that works: its text is the turn's document (the mock answers
  // from it), and the apply that follows gets its snapshot.
  workers.hangul_document =
      HangulRead{"첫 줄\n둘째 줄", "C:\\snap\\5.hwp", true, "선택 영역 8자 함께 보냄", std::nullopt, 77};
  events = turn(1, 5, "요약");
  EXPECT_EQ(encode(events.at(0)), R"({"t":"note","text":"선택 영역 8자 함께 보냄","w":5})");
  EXPECT_EQ(encode(events.at(1)), R"({"args":"8자","name":"read_document","t":"tool","w":5})");
  std::string answer;
  for (auto& piece : only<TextEvent>(events)) answer += piece.text;
  EXPECT_EQ(answer, "○ 첫 줄\n○ 둘째 줄");
  EXPECT_EQ(only<DoneEvent>(events).at(0).error, "");

  // A stop while the document is read (a slow Hangul): no note, no turn,
  // the question ends as stopped; the next question is asked as usual.
  workers.during_hangul_read = [&] { engine.dispatch(1, StopRequest{5}); };
  send(1, 5, "요약", "");
  a->wait_for<DoneEvent>();
  env.join_all();
  events = a->take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<DoneEvent>(events[0]).error, "멈췄습니다");
  workers.during_hangul_read = nullptr;
  events = turn(1, 5, "요약");
  EXPECT_EQ(only<DoneEvent>(events).at(0).error, "");

  workers.apply_note = "문서에 적용했습니다";
  engine.dispatch(1, ApplyRequest{5, "○ 첫 줄\n○ 둘째 줄"});
  a->wait_for<NoteEvent>();
  env.join_all();
  EXPECT_EQ(only<NoteEvent>(a->take()).at(0).text, "문서에 적용했습니다");
  const auto applies = workers.applies();
  ASSERT_EQ(applies.size(), 1u);
  EXPECT_EQ(applies[0].w, 5u);
  EXPECT_EQ(applies[0].pid, 101u);
  EXPECT_EQ(applies[0].text, "○ 첫 줄\n○ 둘째 줄");
  EXPECT_EQ(applies[0].reads, (std::vector<DocumentRead>{{"C:\\snap\\5.hwp", true, std::nullopt, 77}}));

  // "새 글" is no answer of this panel: which document it was about is not
  // known, so Hangul is not asked to write it anywhere.
  engine.dispatch(1, ApplyRequest{5, "새 글"});
  a->wait_for<NoteEvent>();
  env.join_all();
  EXPECT_EQ(only<NoteEvent>(a->take()).at(0).text, kUnknownAnswerNote);
  EXPECT_EQ(workers.applies().size(), 1u);

  // The connection's end lets go of its Hangul process.
  registry.remove(1);
  engine.forget_connection(1);
  EXPECT_EQ(workers.calls().back(), "release_hangul 101");
}

// An apply names its answer only by the text; each answer keeps the read of
// the document it answers, so an older answer is never applied with a later
// question's read (into another document, or at the caret instead of over
// its selection).
TEST_F(ChatEngineTest, EachHangulAnswerIsAppliedWithTheReadItAnswered) {
  hello(1, "C:\\Program Files\\Hnc\\Hwp.exe");
  open(1, 5);
  env.join_all();
  a->take();
  // The text as the panel keeps it: blocks joined by line breaks.
  auto panel_answer = [](const std::vector<Event>& events) {
    std::string answer;
    for (auto& piece : only<TextEvent>(events)) answer += (piece.new_block && !answer.empty() ? "\n" : "") + piece.text;
    return answer;
  };
  workers.hangul_document = HangulRead{"가 문서의 글", "C:\\a.hwp", true, "", 6};
  const std::string first = panel_answer(turn(1, 5, "요약"));
  workers.hangul_document = HangulRead{"나 문서의 글", "C:\\b.hwp", false, ""};
  const std::string second = panel_answer(turn(1, 5, "요약"));
  ASSERT_NE(first, second);

  // A tool's answer whose broken tail it took back, and a failed answer,
  // which the panel does not offer to apply.
  env.mock = false;
  workers.tool_job_starts = true;
  workers.hangul_document = HangulRead{"다 문서", "C:\\c.hwp", false, ""};
  send(1, 5, "요약");
  env.join_all();
  ReplyAddress to = workers.turns().back().reply;
  engine.deliver(to, TextItem{"셋째 답", true});
  engine.deliver(to, TextItem{" 끊긴 글", false});
  engine.deliver(to, NoteItem{retract_note(5)});
  engine.deliver(to, TextItem{"끝", true});
  engine.deliver(to, FinishedItem{});
  workers.hangul_document = HangulRead{"라 문서", "C:\\d.hwp", false, ""};
  send(1, 5, "요약");
  env.join_all();
  to = workers.turns().back().reply;
  engine.deliver(to, TextItem{"실패한 답", true});
  engine.deliver(to, FinishedItem{std::nullopt, std::string("오류")});

  const DocumentRead a_read{"C:\\a.hwp", true, 6}, b_read{"C:\\b.hwp", false}, c_read{"C:\\c.hwp", false},
      d_read{"C:\\d.hwp", false};
  const std::pair<std::string, std::vector<DocumentRead>> cases[] = {
      {first, {a_read}},
      {second, {b_read}},
      {"셋째 답\n끝", {c_read}},
      {"실패한 답", {}},  // never offered: as any text the panel never got
      {"모르는 글", {}},
      {"셋째 답 끊긴 글\n끝", {}},
  };
  a->take();
  for (const auto& [text, reads] : cases) {
    const size_t before = workers.applies().size();
    engine.dispatch(1, ApplyRequest{5, text});
    a->wait_for<NoteEvent>();
    env.join_all();
    const std::vector<NoteEvent> notes = only<NoteEvent>(a->take());
    const std::vector<HangulApply> applies = workers.applies();
    if (reads.empty()) {
      EXPECT_EQ(applies.size(), before) << text;
      ASSERT_FALSE(notes.empty()) << text;
      EXPECT_EQ(notes.back().text, kUnknownAnswerNote) << text;
    } else {
      ASSERT_EQ(applies.size(), before + 1) << text;
      EXPECT_EQ(applies.back().reads, reads) << text;
    }
  }
}

// Every Hangul process a connection announced is held from its hello and
// let go at its end, each once.
TEST_F(ChatEngineTest, AConnectionLetsGoOfEveryHangulProcessItAnnounced) {
  const std::string hwp = "C:\\Program Files\\Hnc\\Hwp.exe";
  engine.dispatch(1, HelloRequest{101, 64, hwp});
  engine.dispatch(1, HelloRequest{202, 64, hwp});
  engine.dispatch(1, HelloRequest{101, 64, hwp});  // announced again: held once
  hello(2, "C:\\Windows\\notepad.exe");          // not Hangul: nothing held
  workers.hangul_holds_granted = false;
  engine.dispatch(1, HelloRequest{303, 64, hwp});  // the workers hold no more
  env.join_all();
  registry.remove(1);
  engine.forget_connection(1);
  registry.remove(2);
  engine.forget_connection(2);
  std::vector<std::string> held;
  for (const auto& call : workers.calls()) {
    if (call.rfind("hold_hangul", 0) == 0 || call.rfind("release_hangul", 0) == 0) held.push_back(call);
  }
  EXPECT_EQ(held, (std::vector<std::string>{"hold_hangul 101", "hold_hangul 202", "hold_hangul 303",
                                            "release_hangul 101", "release_hangul 202"}));
}

// Hangul answers one caller at a time: panels of one process that open while
// its status check runs share that check instead of being refused as busy.
TEST_F(ChatEngineTest, PanelsOfOneHangulProcessShareItsStatusCheck) {
  const std::string hwp = "C:\\Program Files\\Hnc\\Hwp.exe";
  engine.dispatch(1, HelloRequest{101, 64, hwp});
  engine.dispatch(2, HelloRequest{101, 64, hwp});  // the same process, reconnected
  env.join_all();
  workers.hangul_check = {true, "한글 연결됨 · a.hwp · 3쪽"};
  int checks = 0;
  workers.during_hangul_status = [&] {
    if (++checks > 1) return;
    open(1, 6);
    open(2, 5);
  };
  open(1, 5);
  env.join_all();
  EXPECT_EQ(checks, 1);
  const std::vector<std::string> conn{R"({"ok":true,"t":"conn","text":"한글 연결 확인 중","w":5})",
                                      R"({"ok":true,"t":"conn","text":"한글 연결 확인 중","w":6})",
                                      R"({"ok":true,"t":"conn","text":"한글 연결됨 · a.hwp · 3쪽","w":5})",
                                      R"({"ok":true,"t":"conn","text":"한글 연결됨 · a.hwp · 3쪽","w":6})"};
  auto conn_lines = [](const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const auto& e : only<ConnEvent>(events)) out.push_back(encode(Event(e)));
    return out;
  };
  EXPECT_EQ(conn_lines(a->take()), conn);
  EXPECT_EQ(conn_lines(b->take()),
            (std::vector<std::string>{conn[0], R"({"ok":true,"t":"conn","text":"한글 연결됨 · a.hwp · 3쪽","w":5})"}));
  EXPECT_TRUE(session(1, 5).ready && session(1, 6).ready && session(2, 5).ready);

  // Once that check has ended, a panel that opens gets a check of its own.
  open(1, 7);
  env.join_all();
  EXPECT_EQ(checks, 2);
}

}  // namespace
}  // namespace lumaro

namespace lumaro {
namespace {

TEST_F(ChatEngineTest, PersonalDataIsMaskedBeforeTheToolAndRestoredInTheAnswer) {
  notepad_panel_with_tools();
  a->take();
  take_captured_log_lines();

  engine.dispatch(1, SendRequest{7, "010-1234-5678 에게 보낼 글", "성명 홍길동 900101-1234567\n연락처 010-1234-5678", "claude", "", ""});
  const TurnRequest request = workers.turns().at(0);
  EXPECT_EQ(request.message, "[문서]\n성명 홍길동 [주민등록번호1]\n연락처 [전화번호1]\n[/문서]\n\n[전화번호1] 에게 보낼 글");
  EXPECT_NE(request.system_prompt.find(kKeepPlaceholders), std::string::npos);
  EXPECT_EQ(encoded(a->take()),
            (std::vector<std::string>{
                R"x({"t":"note","text":"개인정보 3건 가리고 보냄 (주민등록번호 1, 전화번호 2)","w":7})x"}));
  for (const std::string& line : take_captured_log_lines()) {
    EXPECT_EQ(line.find("1234"), std::string::npos) << line;
  }

  // Pieces that cut placeholders in two, an invented one, and a tail held
  // back when a tool call follows.
  engine.deliver(request.reply, TextItem{"[주민등", true});
  engine.deliver(request.reply, TextItem{"록번호1] / [전화번호", false});
  engine.deliver(request.reply, TextItem{"1] / [카드번호1] [전화", false});
  engine.deliver(request.reply, ToolItem{"read", ""});
  engine.deliver(request.reply, TextItem{"[전화번호1]", true});
  engine.deliver(request.reply, FinishedItem{std::nullopt, std::nullopt});
  EXPECT_EQ(encoded(a->take()),
            (std::vector<std::string>{R"({"new":true,"t":"text","text":"900101-1234567 / ","w":7})",
                                      R"({"new":false,"t":"text","text":"010-1234-5678 / [카드번호1] ","w":7})",
                                      R"({"new":false,"t":"text","text":"[전화","w":7})",
                                      R"({"args":"","name":"read","t":"tool","w":7})",
                                      R"({"new":true,"t":"text","text":"010-1234-5678","w":7})",
                                      R"({"error":"","t":"done","w":7})"}));

  // The next question keeps the numbering; one without personal data gets no
  // note, but its answer may still quote earlier placeholders.
  engine.dispatch(1, SendRequest{7, "010-9999-8888 그리고 010-1234-5678", "", "claude", "", ""});
  EXPECT_EQ(workers.turns().at(1).message, "[전화번호2] 그리고 [전화번호1]");
  engine.deliver(workers.turns().at(1).reply, FinishedItem{std::nullopt, std::nullopt});
  a->take();
  engine.dispatch(1, SendRequest{7, "요약해 줘", "2024-12-31 1,234,567원", "claude", "", ""});
  EXPECT_EQ(workers.turns().at(2).message, "[문서]\n2024-12-31 1,234,567원\n[/문서]\n\n요약해 줘");
  EXPECT_NE(workers.turns().at(2).system_prompt.find(kKeepPlaceholders), std::string::npos);
  engine.deliver(workers.turns().at(2).reply, TextItem{"[전화번호2] 님께", true});
  engine.deliver(workers.turns().at(2).reply, FinishedItem{std::nullopt, std::nullopt});
  const auto third = a->take();
  EXPECT_TRUE(only<NoteEvent>(third).empty());
  EXPECT_EQ(only<TextEvent>(third).at(0).text, "010-9999-8888 님께");

  // A panel that never had personal data gets neither the sentence nor a restorer.
  open(1, 9);
  engine.dispatch(1, SendRequest{9, "요약해 줘", "2024-12-31", "claude", "", ""});
  EXPECT_EQ(workers.turns().at(3).system_prompt.find(kKeepPlaceholders), std::string::npos);
  EXPECT_FALSE(workers.turns().at(3).reply.restore);
}

// The context is cut before masking and never after: a document just under
// the limit reaches the tool whole although its placeholders are longer than
// the numbers, and a longer one (the browser's relay sends it uncut) is cut
// outside the identifier that straddles the limit.
TEST_F(ChatEngineTest, ContextIsCutBeforeMaskingNeverInsideAnIdentifier) {
  notepad_panel_with_tools();
  std::string near_limit;
  for (int i = 0; i < 20; ++i) near_limit += "거래처 사업자등록번호 123-45-67891 입니다.\n";
  near_limit += std::string(32760 - near_limit.size() - 4, ' ') + "\n끝";
  ASSERT_EQ(near_limit.size(), 32760u);
  engine.dispatch(1, SendRequest{7, "q", near_limit, "claude", "", ""});
  const std::string whole = workers.turns().at(0).message;
  EXPECT_TRUE(whole.ends_with(std::string(100, ' ') + "\n끝\n[/문서]\n\nq")) << whole.substr(whole.size() - 40);
  EXPECT_EQ(whole.find("123-45"), std::string::npos);
  engine.deliver(workers.turns().at(0).reply, FinishedItem{std::nullopt, std::nullopt});

  const std::string over = std::string(kMaxContextBytes - 10, ' ') + "x 010-1234-5678 뒤";
  engine.dispatch(1, SendRequest{7, "q", over, "claude", "", ""});
  const std::string cut = workers.turns().at(1).message;
  EXPECT_EQ(cut, "[문서]\n" + std::string(kMaxContextBytes - 10, ' ') + "x \n[/문서]\n\nq");
}

TEST_F(ChatEngineTest, TheSettingTurnsMaskingOffAndTheMockMasksToo) {
  // The mock's tool line counts the characters of what it was sent.
  hello(1, "C:\\Windows\\notepad.exe");
  open(1, 7);
  env.join_all();
  auto events = turn(1, 7, "요약", "900101-1234567");
  ASSERT_FALSE(only<NoteEvent>(events).empty());
  EXPECT_EQ(only<NoteEvent>(events).front().text, "개인정보 1건 가리고 보냄 (주민등록번호 1)");
  EXPECT_EQ(only<ToolEvent>(events).at(0).args, "9자");  // "[주민등록번호1]"
  std::string text;
  for (auto& t : only<TextEvent>(events)) text += t.text;
  EXPECT_NE(text.find("900101-1234567"), std::string::npos) << text;

  ChatEngine off_engine{env, registry, workers};
  env.loaded.mask_personal = false;
  off_engine.dispatch(2, HelloRequest{102, 64, "C:\\Windows\\notepad.exe"});
  off_engine.dispatch(2, OpenRequest{8, "t"});
  env.join_all();
  b->take();
  off_engine.dispatch(2, SendRequest{8, "요약", "900101-1234567", "claude", "", ""});
  b->wait_for<DoneEvent>();
  env.join_all();
  events = b->take();
  EXPECT_TRUE(only<NoteEvent>(events).size() == 1 && only<NoteEvent>(events)[0].text.starts_with("§session:"));
  EXPECT_EQ(only<ToolEvent>(events).at(0).args, "14자");
}

TEST_F(ChatEngineTest, ThePanelsSwitchSavesTellsEveryPanelAndTakesEffectOnTheNextQuestion) {
  notepad_panel_with_tools();
  engine.dispatch(1, SendRequest{7, "q", "900101-1234567", "claude", "", ""});
  engine.deliver(workers.turns().at(0).reply, FinishedItem{std::nullopt, std::nullopt});
  a->take();
  b->take();
  take_captured_log_lines();

  engine.dispatch(1, MaskRequest{7, false});
  ASSERT_EQ(env.saved.size(), 1u);
  EXPECT_FALSE(env.saved[0].mask_personal);
  const auto mine = a->take();
  EXPECT_EQ(only<NoteEvent>(mine).at(0).text, kMaskOffNote);
  EXPECT_FALSE(only<StateEvent>(mine).at(0).mask_personal);
  EXPECT_FALSE(only<StateEvent>(b->take()).at(0).mask_personal);  // every panel shows the switch as it is
  EXPECT_EQ(take_captured_log_lines(), std::vector<std::string>{"개인정보 가리기 끔"});

  // Off: the document goes as it is, yet the answer still gets the originals
  // of placeholders the conversation was given before.
  engine.dispatch(1, SendRequest{7, "q", "010-1234-5678", "claude", "", ""});
  EXPECT_EQ(workers.turns().at(1).message, "[문서]\n010-1234-5678\n[/문서]\n\nq");
  engine.deliver(workers.turns().at(1).reply, TextItem{"[주민등록번호1]", true});
  engine.deliver(workers.turns().at(1).reply, FinishedItem{std::nullopt, std::nullopt});
  EXPECT_EQ(only<TextEvent>(a->take()).at(0).text, "900101-1234567");

  engine.dispatch(1, MaskRequest{7, true});
  EXPECT_TRUE(env.saved.back().mask_personal);
  EXPECT_EQ(only<NoteEvent>(a->take()).at(0).text, kMaskOnNote);
  engine.dispatch(1, SendRequest{7, "q", "010-1234-5678", "claude", "", ""});
  EXPECT_EQ(workers.turns().at(2).message, "[문서]\n[전화번호1]\n[/문서]\n\nq");
}

// The window title goes out in the system prompt: a file name with a phone
// number or a mail page with an address is masked with the question's table.
TEST_F(ChatEngineTest, TheWindowTitleIsMaskedWithTheQuestion) {
  notepad_panel_with_tools();
  open(1, 7, "견적 010-1234-5678.txt - kim@example.com");
  a->take();
  engine.dispatch(1, SendRequest{7, "010-1234-5678 에게", "", "claude", "", ""});
  const TurnRequest request = workers.turns().at(0);
  EXPECT_EQ(request.message, "[전화번호1] 에게");
  EXPECT_NE(request.system_prompt.find("titled \"견적 [전화번호1].txt - [이메일1]\""), std::string::npos)
      << request.system_prompt;
  for (const char* value : {"010-1234-5678", "kim@example.com"}) {
    EXPECT_EQ(request.system_prompt.find(value), std::string::npos) << value;
  }
  EXPECT_EQ(only<NoteEvent>(a->take()).at(0).text, "개인정보 3건 가리고 보냄 (전화번호 2, 이메일 1)");
  engine.deliver(request.reply, TextItem{"[이메일1] 로 보냅니다", true});
  engine.deliver(request.reply, FinishedItem{});
  EXPECT_EQ(only<TextEvent>(a->take()).at(0).text, "kim@example.com 로 보냅니다");

  // With masking off the title goes as it is.
  engine.dispatch(1, MaskRequest{7, false});
  engine.dispatch(1, SendRequest{7, "q", "", "claude", "", ""});
  EXPECT_NE(workers.turns().at(1).system_prompt.find("titled \"견적 010-1234-5678.txt - kim@example.com\""),
            std::string::npos);
}

// "새 대화" starts a new table: a placeholder of the new conversation never
// brings back a value of the one before.
TEST_F(ChatEngineTest, ANewConversationStartsANewMaskingTable) {
  notepad_panel_with_tools();
  engine.dispatch(1, SendRequest{7, "q", "연락처 010-1111-2222", "claude", "", ""});
  engine.deliver(workers.turns().at(0).reply, FinishedItem{});

  engine.dispatch(1, ResetRequest{7, "claude", ""});
  engine.dispatch(1, SendRequest{7, "q", "연락처 010-3333-4444", "claude", "", ""});
  const TurnRequest second = workers.turns().at(1);
  EXPECT_EQ(second.message, "[문서]\n연락처 [전화번호1]\n[/문서]\n\nq");
  a->take();
  engine.deliver(second.reply, TextItem{"[전화번호1] / [전화번호2]", true});
  engine.deliver(second.reply, FinishedItem{});
  EXPECT_EQ(only<TextEvent>(a->take()).at(0).text, "010-3333-4444 / [전화번호2]");

  // A new conversation without personal data has nothing to put back.
  engine.dispatch(1, ResetRequest{7, "claude", ""});
  engine.dispatch(1, SendRequest{7, "q", "요약할 글", "claude", "", ""});
  EXPECT_FALSE(workers.turns().at(2).reply.restore);
  EXPECT_EQ(workers.turns().at(2).system_prompt.find(kKeepPlaceholders), std::string::npos);
}

// The host's orderly stop (--quit, log-off) closes the pipes right after
// cancelling: every running turn must end as a user's stop ends it, at once,
// and once.
TEST_F(ChatEngineTest, TheHostsStopEndsEveryRunningTurnAsStopped) {
  notepad_panel_with_tools();
  hello(2, "C:\\Windows\\notepad.exe");
  open(2, 8);
  open(1, 9);  // idle: told nothing
  env.join_all();
  engine.dispatch(1, SendRequest{7, "q", "글", "claude", "", ""});
  const auto first_job = workers.last_job();
  engine.dispatch(2, SendRequest{8, "q", "글", "chatgpt", "", ""});
  const auto second_job = workers.last_job();
  const auto turns = workers.turns();
  ASSERT_EQ(turns.size(), 2u);
  engine.deliver(turns[0].reply, TextItem{"앞부분", true});
  a->take();
  b->take();

  engine.cancel_all_jobs();
  EXPECT_TRUE(first_job->cancelled() && second_job->cancelled());
  EXPECT_EQ(encoded(a->take()), std::vector<std::string>{R"({"error":"멈췄습니다","t":"done","w":7})"});
  EXPECT_EQ(encoded(b->take()), std::vector<std::string>{R"({"error":"멈췄습니다","t":"done","w":8})"});
  EXPECT_FALSE(session(1, 7).job);
  EXPECT_FALSE(session(2, 8).job);

  // What the cancelled jobs still deliver is no longer their panels'.
  engine.deliver(turns[0].reply, TextItem{"뒷부분", false});
  engine.deliver(turns[0].reply, FinishedItem{"conv-1", std::nullopt});
  engine.deliver(turns[1].reply, FinishedItem{std::nullopt, std::string("오류")});
  EXPECT_TRUE(a->take().empty());
  EXPECT_TRUE(b->take().empty());
}

}  // namespace
}  // namespace lumaro
