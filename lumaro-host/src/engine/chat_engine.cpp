// The chat engine's connections, panels and requests; turns and account steps
// have files of their own (chat_engine_turns.cpp, chat_engine_accounts.cpp).
#include "engine/chat_engine.h"

#include <algorithm>

#include "apps/target_app.h"
#include "base/hex.h"
#include "base/overloaded.h"
#include "engine/prompt.h"
#include "hwp/hangul_steps.h"
#include "ipc/codec.h"
#include "log/log.h"
#include "mock/mock_steps.h"
#include "providers/state_event.h"

namespace lumaro {
namespace {

// What a Hangul read records as sent goes to the tool whole: the prompt
// never cuts it again.
static_assert(kMaxReadContextBytes <= kMaxContextBytes);

constexpr const char* kAppliesItself = "이 앱은 패널에서 직접 적용합니다.";
constexpr size_t kBrowserTitleChars = 40;

// The first `chars` scalar values of valid UTF-8.
std::string first_chars(std::string_view utf8, size_t chars) {
  size_t i = 0, seen = 0;
  while (i < utf8.size()) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && seen++ == chars) break;
    ++i;
  }
  return std::string(utf8.substr(0, i));
}

bool valid_resume_id(const std::string& id) {
  if (id.empty() || id.size() > 128) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

void ChatEngine::create_state() {
  state_.emplace();
  state_->settings = env_.load_settings();
}

ConnectionInfo ChatEngine::connection_or_empty(ConnectionId connection) {
  auto s = lock();
  auto it = s->connections.find(connection);
  return it == s->connections.end() ? ConnectionInfo{} : it->second;
}

void ChatEngine::set_ready(SessionKey key, bool ready) {
  auto s = lock();
  if (auto it = s->sessions.find(key); it != s->sessions.end()) it->second.ready = ready;
}

// ---- events -------------------------------------------------------------------

void ChatEngine::send_event(ConnectionId connection, const Event& event) {
  if (auto sink = connections_.lookup(connection)) sink->push(encode(event));
}

StateEvent ChatEngine::build_state_event() {
  auto s = lock();
  return lumaro::build_state_event(s->settings, s->logins);
}

void ChatEngine::broadcast_state() {
  const std::string line = encode(build_state_event());
  for (auto& sink : connections_.all()) sink->push(line);
}

bool ChatEngine::spawn_worker(const char* what, std::function<void()> work) {
  if (env_.spawn(std::move(work))) return true;
  log_line(std::string("작업 스레드 시작 실패 ") + what);
  return false;
}

// ---- requests -----------------------------------------------------------------

void ChatEngine::dispatch(ConnectionId connection, const Request& request) {
  std::visit(Overloaded{
                 [&](const HelloRequest& r) { on_hello(connection, r); },
                 [&](const OpenRequest& r) { on_open(connection, r); },
                 [&](const CloseRequest& r) { on_close(connection, r); },
                 [&](const SendRequest& r) { on_send(connection, r); },
                 [&](const StopRequest& r) { on_stop(connection, r); },
                 [&](const ImageRequest& r) { on_image(connection, r); },
                 [&](const UsageRequest& r) { on_usage(connection, r); },
                 [&](const LoginRequest& r) { on_login(connection, r); },
                 [&](const LogoutRequest& r) { on_logout(connection, r); },
                 [&](const AccountRequest& r) { on_account(connection, r); },
                 [&](const SelectRequest& r) { on_select(r); },
                 [&](const ResetRequest& r) { on_reset(connection, r); },
                 [&](const ApplyRequest& r) { on_apply(connection, r); },
                 [&](const MaskRequest& r) { on_mask(connection, r); },
             },
             request);
}

void ChatEngine::on_hello(ConnectionId connection, const HelloRequest& r) {
  log_line("hook 인사 연결 " + std::to_string(connection) + " pid=" + std::to_string(r.pid) + " " +
           std::to_string(r.bits) + "비트 " + r.exe);
  const auto now = env_.now();
  const bool hangul = classify(r.exe).kind == TargetKind::Hangul;
  bool hold = false;
  bool refresh = false;
  {
    auto s = lock();
    s->connections[connection] = ConnectionInfo{r.exe, r.pid};
    if (hangul) {
      // Every process a connection announced is let go at its end, not only
      // the one its last hello named.
      const auto& held = s->hangul_pids[connection];
      hold = std::find(held.begin(), held.end(), r.pid) == held.end() && held.size() < kMaxHangulPidsPerConnection;
    }
    refresh = !s->last_account_refresh || now - *s->last_account_refresh > kAccountRefreshInterval;
  }
  // Only this connection's thread changes its list, so nobody else adds the
  // pid between the check and the record.
  if (hold && workers_.hold_hangul(r.pid)) {
    lock()->hangul_pids[connection].push_back(r.pid);
  } else if (hold) {
    log_line("한글 프로세스 한도 초과 pid=" + std::to_string(r.pid));
  }
  send_event(connection, build_state_event());
  if (refresh) start_account_refresh();
}

void ChatEngine::on_open(ConnectionId connection, const OpenRequest& r) {
  const SessionKey key{connection, r.w};
  const ConnectionInfo hello = connection_or_empty(connection);
  const std::string& exe = hello.exe;
  {
    auto s = lock();
    if (auto session = s->sessions.find(key); session != s->sessions.end()) {
      session->second.title = r.title;
    } else if (s->sessions.size() < kMaxPanelSessions) {
      PanelSession fresh;
      fresh.exe = exe;
      fresh.title = r.title;
      s->sessions.emplace(key, std::move(fresh));
    }
  }

  const TargetApp row = classify(exe);
  const std::string display = host_display_name(exe);
  switch (row.kind) {
    case TargetKind::Connector:
      send_event(connection, ConnEvent{r.w, true, display + " 연결 확인 중"});
      spawn_worker("연결 점검", [this, connection, target = ConnectorTarget{r.w, display, exe, row}] {
        check_connector(connection, target);
      });
      break;
    case TargetKind::EditControl:
      set_ready(key, true);
      send_event(connection, ConnEvent{r.w, true, display + " 연결됨 · 선택 영역 읽기"});
      break;
    case TargetKind::Hangul: {
      send_event(connection, ConnEvent{r.w, true, "한글 연결 확인 중"});
      // One check per process at a time: its worker answers one caller and
      // refuses a second as busy. A panel that opens while a check of its
      // process runs (another window, or the same one announced again after
      // a reconnection) takes that check's outcome.
      bool first = false;
      {
        auto s = lock();
        auto [waiting, fresh] = s->hangul_checks.try_emplace(hello.pid);
        if (std::find(waiting->second.begin(), waiting->second.end(), key) == waiting->second.end() &&
            waiting->second.size() < kMaxPanelSessions) {
          waiting->second.push_back(key);
        }
        first = fresh;
      }
      if (first && !spawn_worker("한글 상태", [this, w = r.w, pid = hello.pid] { check_hangul(w, pid); })) {
        lock()->hangul_checks.erase(hello.pid);
      }
      break;
    }
    case TargetKind::Office:
      set_ready(key, true);
      send_event(connection, ConnEvent{r.w, true, display + " 연결됨 · 작업창"});
      break;
    case TargetKind::Browser: {
      set_ready(key, true);
      std::string title;
      {
        auto s = lock();
        auto it = s->sessions.find(key);
        title = it == s->sessions.end() ? r.title : it->second.title;
      }
      send_event(connection, ConnEvent{r.w, true, display + " 연결됨 · " + first_chars(title, kBrowserTitleChars)});
      break;
    }
  }
}

void ChatEngine::on_close(ConnectionId connection, const CloseRequest& r) {
  std::optional<JobHandle> job;
  bool known = false;
  {
    auto s = lock();
    if (auto it = s->sessions.find({connection, r.w}); it != s->sessions.end()) {
      known = true;
      job = std::move(it->second.job);
      s->sessions.erase(it);
    }
  }
  // A browser's relay closes every open panel when its port ends; the line
  // shows that those closes arrived, not just the connection's end.
  if (known) log_line("패널 닫힘 연결 " + std::to_string(connection) + " 창 " + hex_text(r.w));
  if (job) job->cancel();
}

void ChatEngine::on_send(ConnectionId connection, const SendRequest& r) {
  const ConnectionInfo hello = connection_or_empty(connection);
  if (classify(hello.exe).kind == TargetKind::Hangul) {
    // The read can take seconds (a slow or busy Hangul); the panel shows
    // its stop button meanwhile, so a stop must reach this step too.
    {
      auto s = lock();
      if (auto it = s->sessions.find({connection, r.w}); it != s->sessions.end() && !it->second.job) {
        it->second.reading_hangul = true;
        it->second.stop_while_reading = false;
      }
    }
    spawn_worker("한글 읽기", [this, connection, r, pid = hello.pid] { read_hangul_and_ask(connection, r, pid); });
    return;
  }
  start_turn(connection, r.w, r.text, r.context, r.provider, r.model, r.preset);
}

void ChatEngine::on_stop(ConnectionId connection, const StopRequest& r) {
  std::optional<JobHandle> job;
  {
    auto s = lock();
    auto it = s->sessions.find({connection, r.w});
    if (it == s->sessions.end()) return;
    if (!it->second.job) {
      if (it->second.reading_hangul) it->second.stop_while_reading = true;
      return;
    }
    it->second.stopped = true;
    job = it->second.job;  // stays in the session until the turn finishes
  }
  if (job) job->cancel();
}

void ChatEngine::on_image(ConnectionId connection, const ImageRequest& r) {
  auto s = lock();
  auto it = s->sessions.find({connection, r.w});
  if (it != s->sessions.end() && it->second.pending_images.size() < kMaxPendingImages) {
    it->second.pending_images.push_back(r.data);
  }
}

void ChatEngine::on_select(const SelectRequest& r) {
  const Result<void, UserText> saved = [&] {
    auto s = lock();
    s->settings.provider = std::string(provider_id(provider_or_default(r.provider)));
    s->settings.model = r.model;
    return env_.save_settings(s->settings);
  }();
  if (!saved) log_line("설정 저장 실패 " + saved.error().text);
  broadcast_state();
}

void ChatEngine::on_mask(ConnectionId connection, const MaskRequest& r) {
  const Result<void, UserText> saved = [&] {
    auto s = lock();
    s->settings.mask_personal = r.on;
    return env_.save_settings(s->settings);
  }();
  if (!saved) log_line("설정 저장 실패 " + saved.error().text);
  log_line(r.on ? "개인정보 가리기 켬" : "개인정보 가리기 끔");
  send_event(connection, NoteEvent{r.w, std::string(r.on ? kMaskOnNote : kMaskOffNote)});
  broadcast_state();
}

void ChatEngine::on_reset(ConnectionId connection, const ResetRequest& r) {
  auto s = lock();
  auto it = s->sessions.find({connection, r.w});
  if (it == s->sessions.end()) return;
  it->second.resume_ids.clear();
  // A new conversation must not put an earlier one's values back where its
  // answers happen to write the same placeholder.
  it->second.mask.reset();
  if (valid_resume_id(r.session)) {
    it->second.resume_ids[std::string(provider_id(provider_or_default(r.provider)))] = r.session;
  }
}

void ChatEngine::on_apply(ConnectionId connection, const ApplyRequest& r) {
  const uint32_t pid = connection_or_empty(connection).pid;
  const uint64_t fingerprint = HangulAnswers::fingerprint(r.text);
  std::optional<HangulApply> apply;
  {
    auto s = lock();
    auto it = s->sessions.find({connection, r.w});
    if (it != s->sessions.end() && classify(it->second.exe).kind == TargetKind::Hangul) {
      apply = HangulApply{r.w, pid, r.text, it->second.hangul_answers.reads_for(fingerprint)};
    }
  }
  if (!apply) {
    send_event(connection, NoteEvent{r.w, kAppliesItself});
    return;
  }
  if (apply->reads.empty()) {
    send_event(connection, NoteEvent{r.w, kUnknownAnswerNote});
    return;
  }
  spawn_worker("한글 적용", [this, connection, apply = *apply] {
    send_event(connection, NoteEvent{apply.w, workers_.hangul_apply(apply)});
  });
}

// ---- worker-thread steps ---------------------------------------------------------

void ChatEngine::check_connector(ConnectionId connection, const ConnectorTarget& target) {
  // Also in mock mode: the preflight itself decides whether a connector
  // program is there to be checked.
  const PanelCheck check = workers_.connector_preflight(target);
  set_ready({connection, target.w}, check.ok);
  send_event(connection, ConnEvent{target.w, check.ok, check.text});
}

void ChatEngine::check_hangul(WindowId w, uint32_t pid) {
  const PanelCheck check = workers_.hangul_status(w, pid);
  std::vector<SessionKey> waiting;
  {
    auto s = lock();
    if (auto it = s->hangul_checks.find(pid); it != s->hangul_checks.end()) {
      waiting = std::move(it->second);
      s->hangul_checks.erase(it);
    }
    for (const SessionKey& key : waiting) {
      if (auto session = s->sessions.find(key); session != s->sessions.end()) session->second.ready = check.ok;
    }
  }
  for (const SessionKey& key : waiting) send_event(key.connection, ConnEvent{key.window, check.ok, check.text});
}

void ChatEngine::read_hangul_and_ask(ConnectionId connection, const SendRequest& question, uint32_t pid) {
  auto read = workers_.hangul_read(question.w, pid);
  bool stopped = false;
  {
    auto s = lock();
    if (auto it = s->sessions.find({connection, question.w}); it != s->sessions.end()) {
      stopped = it->second.stop_while_reading;
      it->second.reading_hangul = false;
      it->second.stop_while_reading = false;
    }
  }
  if (!read) {
    send_event(connection, DoneEvent{question.w, read.error().text});
    return;
  }
  if (stopped) {
    send_event(connection, DoneEvent{question.w, std::string(kStoppedError)});
    return;
  }
  HangulRead& document = *read;
  if (!document.note.empty()) send_event(connection, NoteEvent{question.w, document.note});
  start_turn(connection, question.w, question.text, document.context, question.provider, question.model,
             question.preset, DocumentRead{std::move(document.snapshot), document.selection, document.cut_after, document.fingerprint});
}

// ---- copies ------------------------------------------------------------------------

std::optional<PanelSession> ChatEngine::panel_session(SessionKey key) {
  auto s = lock();
  auto it = s->sessions.find(key);
  if (it == s->sessions.end()) return std::nullopt;
  return it->second;
}

size_t ChatEngine::panel_count() {
  return lock()->sessions.size();
}

std::optional<ConnectionInfo> ChatEngine::connection_info(ConnectionId connection) {
  auto s = lock();
  auto it = s->connections.find(connection);
  if (it == s->connections.end()) return std::nullopt;
  return it->second;
}

// ---- connection end and host stop ------------------------------------------------

void ChatEngine::forget_connection(ConnectionId connection) {
  std::vector<JobHandle> jobs;
  std::vector<uint32_t> hangul_pids;
  {
    auto s = lock();
    if (auto it = s->hangul_pids.find(connection); it != s->hangul_pids.end()) {
      hangul_pids = std::move(it->second);
      s->hangul_pids.erase(it);
    }
  }
  // Whatever the Hangul steps hold is released outside our lock.
  for (uint32_t pid : hangul_pids) workers_.release_hangul(pid);
  {
    auto s = lock();
    s->connections.erase(connection);
    auto it = s->sessions.lower_bound({connection, 0});
    while (it != s->sessions.end() && it->first.connection == connection) {
      if (it->second.job) jobs.push_back(*it->second.job);
      it = s->sessions.erase(it);
    }
  }
  for (auto& job : jobs) job.cancel();
}

void ChatEngine::cancel_all_jobs() {
  // The host is stopping and its pipes close right after this: each running
  // turn ends here as stopped, its "done" queued before the pipes close, as
  // a user's stop would end it. The turn stops being its panel's, so what
  // the cancelled job still delivers (its finished item among it) is dropped
  // and the panel gets one "done".
  struct Running {
    SessionKey key;
    JobHandle job;
  };
  std::vector<Running> running;
  {
    auto s = lock();
    for (auto& [key, session] : s->sessions) {
      // A Hangul read under way starts no tool after this.
      if (session.reading_hangul) session.stop_while_reading = true;
      if (!session.job) continue;
      running.push_back({key, *session.job});
      session.hangul_answers.finish(session.turn, false);
      session.job.reset();
      session.stopped = false;
      session.turn = ++s->last_turn;
    }
  }
  for (const Running& r : running) {
    r.job.cancel();
    send_event(r.key.connection, DoneEvent{r.key.window, std::string(kStoppedError)});
  }
  if (!running.empty()) log_line("종료로 멈춘 응답 " + std::to_string(running.size()) + "개");
}

}  // namespace lumaro
