// The chat engine: what the host remembers about connections and panels, and
// what it does with each request. Work that runs a tool or drives a target
// application goes to its Workers; the mock answers are its own.
//
// Owner: the host (or a test), which keeps the environment, the connection
// registry and the workers alive for as long as the engine.
// Threads: every connection thread calls dispatch() for its requests, in
// order; job threads call deliver(); worker threads started here call the
// account methods and send events through the same object. One mutex guards
// the state; it is held only for map updates and copies (and the small
// settings file on "select"), never while a tool runs, a thread is started or
// an event is queued, and never together with the connection registry's lock.
#pragma once

#include <chrono>
#include <map>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/connection_registry.h"
#include "base/mutex.h"
#include "ipc/messages.h"
#include "providers/catalogue.h"
#include "providers/settings.h"
#include "engine/chat_env.h"
#include "engine/hangul_answers.h"
#include "engine/job_handle.h"
#include "engine/stream_item.h"
#include "engine/turn_request.h"
#include "engine/workers.h"
#include "mask/session_mask.h"

namespace lumaro {

inline constexpr size_t kMaxPanelSessions = 512;
inline constexpr size_t kMaxPendingImages = 4;
inline constexpr auto kAccountRefreshInterval = std::chrono::seconds(60);
// Hangul processes one connection may announce (one is usual).
inline constexpr size_t kMaxHangulPidsPerConnection = 8;

struct SessionKey {
  ConnectionId connection = 0;
  WindowId window = 0;
  auto operator<=>(const SessionKey&) const = default;
};

// The "done" error of a turn the user stopped.
inline constexpr std::string_view kStoppedError = "멈췄습니다";
// The note a panel gets when the user turns personal-data masking on or off.
inline constexpr std::string_view kMaskOnNote = "개인정보 가리기 켬 · 주민등록번호, 전화번호, 계좌번호 같은 값은 가리고 보냅니다";
inline constexpr std::string_view kMaskOffNote = "개인정보 가리기 끔 · 문서의 글이 그대로 AI 도구로 갑니다";

struct PanelSession {
  std::optional<JobHandle> job;                    // present while a turn runs
  uint64_t turn = 0;                               // the number of the panel's latest turn, 0 before any
  std::map<std::string, std::string> resume_ids;   // provider id -> conversation id
  std::string exe;
  std::string title;
  std::vector<std::string> pending_images;         // at most 4, taken by the next turn
  HangulAnswers hangul_answers;                    // each answer with the read of the document it answers
  bool stopped = false;
  bool reading_hangul = false;                     // a Hangul read step runs before the turn
  bool stop_while_reading = false;                 // "stop" came during that read: no turn follows
  bool ready = false;
  // Placeholders for the personal data of this panel's conversation; made
  // at its first question, shared with nothing but the turns, and dropped
  // when the panel starts a new conversation.
  std::shared_ptr<SessionMask> mask;
};

// What a connection's "hello" said.
struct ConnectionInfo {
  std::string exe;
  uint32_t pid = 0;
  bool operator==(const ConnectionInfo&) const = default;
};

class ChatEngine {
 public:
  ChatEngine(ChatEnv& env, ConnectionRegistry& connections, Workers& workers)
      : env_(env), connections_(connections), workers_(workers) {}
  ChatEngine(const ChatEngine&) = delete;
  ChatEngine& operator=(const ChatEngine&) = delete;

  void dispatch(ConnectionId connection, const Request& request);
  void forget_connection(ConnectionId connection);
  // The host's orderly stop: every running turn is cancelled and ends at once
  // with the stopped "done"; what its job delivers afterwards is dropped.
  void cancel_all_jobs();

  // Queues the event on the connection's outbox; dropped when it is gone.
  void send_event(ConnectionId connection, const Event& event);
  // The state event, encoded once, to every live connection.
  void broadcast_state();
  StateEvent build_state_event();

  // A job's output for its panel; the finished item makes the panel idle.
  // Output of a turn that is no longer the panel's (the window was closed and
  // opened again, and may be answering another question) is dropped; a panel
  // that is gone still gets it, as its window may show it.
  void deliver(const ReplyAddress& to, const StreamItem& item);
  // Whether `to` is its panel's latest turn, or its panel is gone.
  bool is_current_turn(const ReplyAddress& to);
  // Marks unknown login states as checking and checks every provider on a
  // worker thread.
  void start_account_refresh();

  // ---- login states, for the account steps ----
  // The provider's login state: the mock switches in mock mode, else its
  // tool's answer. Blocks while the tool runs: worker threads only.
  LoginState check_login(Provider provider);
  void set_login_state(Provider provider, LoginState state);
  // The same, except that a login under way keeps its logging_in: a check
  // that started before the login must not end it.
  void set_checked_login_state(Provider provider, LoginState state);
  // Logged out: state out, and the provider's conversations in every panel
  // are not resumed.
  void forget_login(Provider provider);

  // ---- copies of the state, for tests and diagnostics ----
  std::optional<PanelSession> panel_session(SessionKey key);
  size_t panel_count();
  std::optional<ConnectionInfo> connection_info(ConnectionId connection);

  ChatEnv& env() noexcept { return env_; }
  Workers& workers() noexcept { return workers_; }

 private:
  struct ChatState {
    // Written out: clang does not see a defaulted one as usable by
    // std::optional<ChatState> below, inside the unfinished ChatEngine.
    ChatState() {}
    ProviderSettings settings;
    ProviderArray<LoginState> logins{{LoginState::unknown, LoginState::unknown, LoginState::unknown}};
    std::optional<ChatEnv::Clock::time_point> last_account_refresh;
    std::map<ConnectionId, ConnectionInfo> connections;
    // The Hangul processes each connection announced and holds with the workers.
    std::map<ConnectionId, std::vector<uint32_t>> hangul_pids;
    // Per Hangul process whose status check runs: the panels waiting for its outcome.
    std::map<uint32_t, std::vector<SessionKey>> hangul_checks;
    std::map<SessionKey, PanelSession> sessions;
    uint64_t last_turn = 0;  // turn numbers are never reused
  };

  // The state with the engine's lock held for as long as this object lives,
  // the same shape as Guarded's access. Held only for short copies: never
  // while sending an event, starting a thread or waiting.
  class SCOPED_CAPABILITY StateAccess {
   public:
    explicit StateAccess(ChatEngine& engine) noexcept ACQUIRE(engine.mutex_) : engine_(engine) {
      engine_.mutex_.lock();
    }
    ~StateAccess() RELEASE() { engine_.mutex_.unlock(); }
    StateAccess(const StateAccess&) = delete;
    StateAccess& operator=(const StateAccess&) = delete;
    // The analysis cannot tie engine_.mutex_ to the lock this object holds;
    // a StateAccess exists only while it is held.
    ChatState& operator*() NO_THREAD_SAFETY_ANALYSIS {
      if (!engine_.state_) engine_.create_state();
      return *engine_.state_;
    }
    ChatState* operator->() { return &**this; }

   private:
    ChatEngine& engine_;
  };
  // Takes the lock; the state is created on first use.
  StateAccess lock() noexcept ACQUIRE(mutex_) NO_THREAD_SAFETY_ANALYSIS { return StateAccess(*this); }
  void create_state() REQUIRES(mutex_);
  ConnectionInfo connection_or_empty(ConnectionId connection);
  void set_ready(SessionKey key, bool ready);

  void on_hello(ConnectionId connection, const HelloRequest& r);
  void on_open(ConnectionId connection, const OpenRequest& r);
  void on_close(ConnectionId connection, const CloseRequest& r);
  void on_send(ConnectionId connection, const SendRequest& r);
  void on_stop(ConnectionId connection, const StopRequest& r);
  void on_image(ConnectionId connection, const ImageRequest& r);
  void on_usage(ConnectionId connection, const UsageRequest& r);
  void on_login(ConnectionId connection, const LoginRequest& r);
  void on_logout(ConnectionId connection, const LogoutRequest& r);
  void on_account(ConnectionId connection, const AccountRequest& r);
  void on_select(const SelectRequest& r);
  void on_reset(ConnectionId connection, const ResetRequest& r);
  void on_apply(ConnectionId connection, const ApplyRequest& r);
  void on_mask(ConnectionId connection, const MaskRequest& r);

  // Worker-thread steps.
  void check_connector(ConnectionId connection, const ConnectorTarget& target);
  void check_hangul(WindowId w, uint32_t pid);
  void read_hangul_and_ask(ConnectionId connection, const SendRequest& question, uint32_t pid);
  void logout(ConnectionId connection, WindowId w, Provider provider);

  // `read`: where a Hangul question's context was read, which the answer is
  // tied to.
  void start_turn(ConnectionId connection, WindowId w, const std::string& text, const std::string& context,
                  const std::string& provider, const std::string& model, const std::string& preset,
                  std::optional<DocumentRead> read = std::nullopt);
  Result<JobHandle, UserText> start_job(TurnRequest request);
  // Starts a worker thread, logging when none could be started.
  bool spawn_worker(const char* what, std::function<void()> work);

  ChatEnv& env_;
  ConnectionRegistry& connections_;
  Workers& workers_;
  Mutex mutex_;
  std::optional<ChatState> state_ GUARDED_BY(mutex_);
};

}  // namespace lumaro
