// The chat engine's turns: checking and starting a question, and passing a
// job's output to its panel.
#include "engine/chat_engine.h"

#include "base/hex.h"
#include "base/overloaded.h"
#include "engine/prompt.h"
#include "ipc/answer_notes.h"
#include "log/log.h"
#include "mock/mock_job.h"

namespace lumaro {
namespace {

constexpr const char* kNoSession = "창 정보가 없습니다. 패널을 닫았다 다시 여십시오.";
constexpr const char* kBusy = "응답 중입니다. 멈춘 뒤 다시 보내십시오.";

// Number of Unicode scalar values in valid UTF-8.
size_t char_count(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

// ---- turns --------------------------------------------------------------------

void ChatEngine::start_turn(ConnectionId connection, WindowId w, const std::string& text,
                            const std::string& context, const std::string& provider, const std::string& model,
                            const std::string& preset, std::optional<DocumentRead> read) {
  const Provider p = provider_or_default(provider);
  const std::string pid_key(provider_id(p));

  enum class Check { no_session, busy, missing, ok };
  struct Copy {
    Check check = Check::ok;
    bool ready = false;
    bool mask_personal = true;
    std::shared_ptr<SessionMask> mask;
    std::string exe, title;
    std::optional<std::string> resume_id;
  };
  Copy copy;
  {
    auto s = lock();
    auto it = s->sessions.find({connection, w});
    if (it == s->sessions.end()) {
      copy.check = Check::no_session;
    } else if (it->second.job) {
      copy.check = Check::busy;
    } else if (s->logins[p] == LoginState::missing) {
      copy.check = Check::missing;
    } else {
      copy.ready = it->second.ready;
      copy.mask_personal = s->settings.mask_personal;
      if (copy.mask_personal && !it->second.mask) it->second.mask = std::make_shared<SessionMask>();
      copy.mask = it->second.mask;
      copy.exe = it->second.exe;
      copy.title = it->second.title;
      if (auto id = it->second.resume_ids.find(pid_key); id != it->second.resume_ids.end()) copy.resume_id = id->second;
    }
  }
  switch (copy.check) {
    case Check::no_session: send_event(connection, DoneEvent{w, kNoSession}); return;
    case Check::busy: send_event(connection, DoneEvent{w, kBusy}); return;
    case Check::missing:
      send_event(connection, DoneEvent{w, std::string(provider_product_name(p)) +
                                              " 이 설치되어 있지 않습니다. 설치 후 다시 시도하십시오."});
      return;
    case Check::ok: break;
  }
  if (!copy.ready) log_line("사전 점검 통과 전 요청 창 " + hex_text(w));

  // The raw context is cut (never inside an identifier), then personal data
  // is replaced before anything is built from the texts, so no preset can let
  // a part of it through; the window title (a file name, a mail subject)
  // goes out too, so it is masked with them. The masked text is not cut
  // again: everything the panel sent within the bound reaches the tool, as
  // its apply expects.
  const std::string_view sent_context = cut_context(context);
  std::optional<SessionMask::Masked> masked;
  if (copy.mask_personal && copy.mask) masked = copy.mask->mask(text, sent_context, copy.title);
  const TargetApp row = classify(copy.exe);
  auto prompt = masked ? build_prompt(row, masked->title, masked->text, masked->context, preset)
                       : build_prompt(row, copy.title, text, sent_context, preset);
  if (!prompt) {
    send_event(connection, DoneEvent{w, kPresetError});
    return;
  }
  const bool any_masked = masked && masked->counts.total() > 0;
  if (masked && masked->restore) {
    prompt->system_prompt += ' ';
    prompt->system_prompt += kKeepPlaceholders;
  }

  // Mark the panel busy before the job exists: a job can deliver its finished
  // item before start_job returns (a tool that fails at once), and storing the
  // handle after that would leave the panel busy for good.
  // Checked again: another question may have claimed the panel (or the panel
  // closed) since the first check.
  Check claim = Check::ok;
  uint64_t turn = 0;
  {
    auto s = lock();
    auto it = s->sessions.find({connection, w});
    if (it == s->sessions.end()) {
      claim = Check::no_session;
    } else if (it->second.job) {
      claim = Check::busy;
    } else {
      it->second.job = JobHandle(nullptr);
      it->second.turn = ++s->last_turn;
      it->second.stopped = false;
      // Tied before the job can deliver anything: the answer's apply writes
      // into the document this question was asked about, whatever is read later.
      if (read) it->second.hangul_answers.start(it->second.turn, std::move(*read));
      turn = it->second.turn;
    }
  }
  if (turn == 0) {
    send_event(connection, DoneEvent{w, claim == Check::busy ? kBusy : kNoSession});
    return;
  }

  TurnRequest request;
  request.system_prompt = std::move(prompt->system_prompt);
  request.message = std::move(prompt->message);
  request.model = model;
  request.resume_id = copy.resume_id;
  request.reply = {connection, w, p, turn,
                   masked ? masked->restore : copy.mask ? copy.mask->restore_only() : nullptr};
  if (row.kind == TargetKind::Connector) {
    if (auto found = env_.connector_for(copy.exe, row)) request.connector = TurnConnector{std::string(row.connector.name), *found};
  }
  {
    auto s = lock();
    if (auto it = s->sessions.find({connection, w}); it != s->sessions.end()) {
      request.images = std::exchange(it->second.pending_images, {});
    }
  }

  log_line("요청 " + std::string(provider_label(p)) + " 창 " + hex_text(w) + " 글자 " +
           std::to_string(char_count(text)) + " 문맥 " + std::to_string(prompt->context_bytes) + "바이트");
  if (any_masked) {
    // Counts only: the values themselves never reach the log.
    log_line("개인정보 가림 " + mask_log_counts(masked->counts));
    send_event(connection, NoteEvent{w, mask_note(masked->counts)});
  }

  auto started = start_job(std::move(request));
  JobHandle* job = started ? &*started : nullptr;
  // Store the handle only while this turn's placeholder is still there; a
  // stop that came in meanwhile hit the placeholder, so pass it on to the real
  // job. A panel closed meanwhile has nobody to answer: its job ends too.
  bool cancel_now = false;
  // The panel has moved on (opened again, or the host's stop ended this
  // turn and said so): a failed start tells it nothing.
  bool moved_on = false;
  {
    auto s = lock();
    auto it = s->sessions.find({connection, w});
    moved_on = it != s->sessions.end() && it->second.turn != turn;
    if (it == s->sessions.end() || it->second.turn != turn || !it->second.job || !it->second.job->is_placeholder()) {
      cancel_now = job != nullptr;
    } else if (!job) {
      it->second.job.reset();
    } else {
      it->second.job = *job;
      cancel_now = it->second.stopped;
    }
  }
  if (!job) {
    if (!moved_on) send_event(connection, DoneEvent{w, started.error().text});
    return;
  }
  if (cancel_now) job->cancel();
}

Result<JobHandle, UserText> ChatEngine::start_job(TurnRequest request) {
  // Mock mode is checked before anything else, at every turn.
  if (env_.mock_mode()) return start_mock_job(*this, std::move(request));
  return workers_.start_tool_job(*this, std::move(request));
}

bool ChatEngine::is_current_turn(const ReplyAddress& to) {
  auto s = lock();
  auto it = s->sessions.find({to.connection, to.window});
  return it == s->sessions.end() || it->second.turn == to.turn;
}

void ChatEngine::deliver(const ReplyAddress& to, const StreamItem& item) {
  const WindowId w = to.window;
  const bool finished = std::holds_alternative<FinishedItem>(item);
  const auto* text = std::get_if<TextItem>(&item);
  // Text as the panel shows it: placeholders of masked values restored. A
  // restored piece replaces the text item; a tail kept back for a placeholder
  // that never completed goes out before whatever else follows it.
  std::optional<TurnRestore::Piece> restored;
  TurnRestore::Piece held;
  if (to.restore) {
    if (text) restored = to.restore->push(text->text, text->new_block);
    if (!restored) held = to.restore->flush();
  }
  const std::string* shown = restored ? &restored->text : text ? &text->text : nullptr;
  std::optional<size_t> taken_back;
  if (const auto* note = std::get_if<NoteItem>(&item)) taken_back = parse_retract_note(note->text);
  // One look at the session: whether `to` is still its panel's turn, and the
  // text going out kept as the answer the panel builds, for the apply that
  // names the answer by its text (a taken-back tail leaves it too).
  bool current = true;
  {
    auto s = lock();
    auto it = s->sessions.find({to.connection, w});
    if (it != s->sessions.end()) {
      current = it->second.turn == to.turn;
      if (current) {
        HangulAnswers& answers = it->second.hangul_answers;
        answers.add_text(to.turn, held.text);
        if (shown) answers.add_text(to.turn, *shown);
        if (taken_back) answers.retract(to.turn, *taken_back);
      }
    }
  }
  if (!current && !finished) return;
  if (current && !held.text.empty()) send_event(to.connection, TextEvent{w, held.text, held.new_block});
  if (restored) {
    if (!restored->text.empty()) send_event(to.connection, TextEvent{w, restored->text, restored->new_block});
    return;
  }
  std::visit(Overloaded{
                 [&](const TextItem& t) { send_event(to.connection, TextEvent{w, t.text, t.new_block}); },
                 [&](const ToolItem& t) { send_event(to.connection, ToolEvent{w, t.name, t.args}); },
                 [&](const NoteItem& n) { send_event(to.connection, NoteEvent{w, n.text}); },
                 [&](const FinishedItem& f) {
                   // The panel's state changes only for its current turn; an
                   // earlier turn's end must not end (or stop) a later one.
                   enum class Owner { gone, current, stale };
                   bool stopped = false;
                   Owner owner = Owner::gone;
                   {
                     auto s = lock();
                     auto it = s->sessions.find({to.connection, w});
                     if (it != s->sessions.end() && it->second.turn != to.turn) {
                       owner = Owner::stale;
                     } else if (it != s->sessions.end()) {
                       owner = Owner::current;
                       it->second.job.reset();
                       if (f.conversation_id) it->second.resume_ids[std::string(provider_id(to.provider))] = *f.conversation_id;
                       stopped = std::exchange(it->second.stopped, false);
                       it->second.hangul_answers.finish(to.turn, !stopped && f.error.value_or("").empty());
                     }
                   }
                   if (owner == Owner::stale) return;
                   if (f.conversation_id) {
                     if (to.provider == Provider::chatgpt) {
                       for (auto& note : workers_.codex_turn_notes(*f.conversation_id)) {
                         send_event(to.connection, NoteEvent{w, note});
                       }
                     }
                     send_event(to.connection, NoteEvent{w, "§session:" + *f.conversation_id});
                   }
                   std::string error = stopped ? std::string(kStoppedError) : f.error.value_or("");
                   if (!error.empty()) log_line("요청 끝 오류 " + error);
                   send_event(to.connection, DoneEvent{w, error});
                 },
             },
             item);
}

}  // namespace lumaro
