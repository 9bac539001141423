#include "panel/conversation_view_win.h"

#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "apply/edit_context_win.h"
#include "attach/registered_messages_win.h"
#include "base/deadline.h"
#include "base/text_win.h"
#include "base/utf8.h"
#include "conversation/question.h"
#include "conversation/transcript_win.h"
#include "ipc/window_handle_win.h"
#include "log/log.h"
#include "panel/panel_controls_win.h"
#include "panel/panel_layout.h"
#include "pipe/event_probe_win.h"
#include "pipe/event_queue.h"
#include "pipe/pipe_client_win.h"

namespace lumaro::hook {
namespace {

constexpr std::string_view kWelcome = "Lumaro 패널입니다. 질문을 입력하고 Enter 로 보내십시오. 줄바꿈은 Shift+Enter.";
constexpr std::string_view kNotRunningSend = "Lumaro 실행 안 됨. lumaro-host.exe 를 실행한 뒤 다시 보내십시오.";
constexpr std::string_view kNotRunning = "Lumaro 실행 안 됨";
constexpr std::string_view kNotQueued = "host 에 보내지 못했습니다.";
constexpr std::string_view kNoEdit = "적용할 편집 영역을 찾지 못했습니다.";
constexpr std::string_view kApplied = "문서에 적용했습니다. 앱의 실행 취소(Ctrl+Z)로 되돌릴 수 있습니다.";
constexpr std::string_view kChanged = "문서의 그 부분이 바뀌어 적용하지 않았습니다. 다시 물어 보십시오.";
constexpr std::string_view kHangulApplying = "한글 문서에 적용하는 중입니다.";

// Appends to the transcript and moves the apply links when its older half
// was dropped to make room.
AppendResult append(PanelState& state, std::string_view text, Style style, bool new_block) {
  const AppendResult result = append_styled(state.ui.transcript, text, style, new_block);
  if (result.trimmed > 0 && state.conversation) state.conversation->transcript_trimmed(result.trimmed);
  return result;
}

void append_all(PanelState& state, const std::vector<Append>& appends) {
  for (const Append& a : appends) append(state, a.text, a.style, a.new_block);
}

// Appends gathered over one notification: an answer streamed in thousands of
// small pieces while the thread was busy becomes one insertion instead of
// thousands, so catching up never holds the application's thread for long.
class AppendBatch {
 public:
  void add(std::vector<Append> appends) {
    for (Append& a : appends) {
      if (!a.new_block && !pending_.empty() && pending_.back().style == a.style) {
        pending_.back().text += a.text;
      } else {
        pending_.push_back(std::move(a));
      }
    }
  }
  void flush(PanelState& state) {
    append_all(state, pending_);
    pending_.clear();
  }

 private:
  std::vector<Append> pending_;
};

void show_message(PanelState& state, std::string_view text, Style style) {
  append(state, text, style, true);
  if (state.conversation) state.conversation->message_shown();
}

// The send button shows "■" while a question runs.
void sync_busy(PanelState& state) {
  const bool busy = state.conversation && state.conversation->busy();
  if (busy == state.ui.busy) return;
  state.ui.busy = busy;
  if (state.ui.send) InvalidateRect(state.ui.send, nullptr, FALSE);
}

TargetKind target_kind(const PanelState& state) noexcept { return classify(state.ui.exe).kind; }

size_t chosen_preset(const PanelState& state) {
  if (!state.ui.preset || !shows_preset_selector(target_kind(state))) return 0;
  const LRESULT index = SendMessageW(state.ui.preset, CB_GETCURSEL, 0, 0);
  return index > 0 ? static_cast<size_t>(index) : 0;
}

void refill_model_selector(PanelState& state) {
  HWND selector = state.ui.model;
  if (!selector) return;
  SendMessageW(selector, CB_RESETCONTENT, 0, 0);
  for (const ModelEntry& entry : state.ui.models) {
    const std::wstring label = to_wide(entry.label);
    SendMessageW(selector, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
  }
}

// The stored state event comes again with every notification; only a change
// touches the controls.
void show_state(PanelState& state, const StateEvent& event) {
  PanelUi& ui = state.ui;
  const bool models_changed = event.models != ui.models;
  ui.mask_personal = event.mask_personal;  // shown only when the menu opens
  if (!models_changed && event.providers == ui.providers && event.provider == ui.current_provider &&
      event.model == ui.current_model) {
    return;
  }
  if (models_changed) {
    ui.models = event.models;
    refill_model_selector(state);
  }
  ui.providers = event.providers;
  ui.current_provider = event.provider;
  ui.current_model = event.model;
  int current = -1;
  for (size_t i = 0; i < ui.models.size(); ++i) {
    if (ui.models[i].provider == ui.current_provider && ui.models[i].model == ui.current_model) {
      current = static_cast<int>(i);
      break;
    }
  }
  if (ui.model) SendMessageW(ui.model, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
  layout(state);
}

void show_done(PanelState& state, Conversation& conversation, const DoneEvent& event) {
  const DoneOutcome outcome = conversation.on_done(event.error);
  sync_busy(state);
  append_all(state, outcome.appends);
  if (!outcome.offer_link || !state.ui.transcript) return;
  const size_t answer_chars = count_code_points(conversation.answer());
  const AppendResult link = append(state, kApplyLinkText, Style::link, true);
  conversation.link_added(link.start, link.end);
  const POINT p = transcript_screen_point(state.ui.transcript, link.start + 2);
  log_line("apply_link=" + std::to_string(p.x) + "," + std::to_string(p.y) + " 답 " + std::to_string(answer_chars) +
           "자");
}

void show_event(PanelState& state, const Event& event, AppendBatch& batch) {
  if (const auto* s = std::get_if<StateEvent>(&event)) {
    show_state(state, *s);
    return;
  }
  if (const auto* c = std::get_if<ConnEvent>(&event)) {
    state.ui.status_ok = c->ok;
    state.ui.status_text = c->text;
    if (state.panel) InvalidateRect(state.panel, nullptr, FALSE);
    return;
  }
  Conversation* conversation = state.conversation.get();
  if (!conversation || !state.panel) return;  // a panel without its window drops them
  if (const auto* t = std::get_if<TextEvent>(&event)) {
    batch.add(conversation->on_text(t->text, t->new_block));
  } else if (const auto* tool = std::get_if<ToolEvent>(&event)) {
    batch.add(conversation->on_tool(tool->name, tool->args));
  } else if (const auto* note = std::get_if<NoteEvent>(&event)) {
    batch.add(conversation->on_note(note->text));
  } else if (const auto* done = std::get_if<DoneEvent>(&event)) {
    batch.flush(state);  // the link goes after the whole answer
    show_done(state, *conversation, *done);
  }
}

}  // namespace

void start_conversation(PanelState& state) {
  // Whatever an earlier panel of this window left queued belongs to that
  // panel's conversation, and its pending notification, if any, reached the
  // window after that panel was gone.
  drop_window_events(state.target);
  state.conversation = std::make_unique<Conversation>(target_kind(state));
  state.ui.last_connection = pipe_connection();
  show_message(state, kWelcome, Style::note);
}

namespace {
void catch_up(PanelState& state);
}

void send_question(PanelState& state) {
  Conversation* conversation = state.conversation.get();
  if (!conversation) return;
  const std::string input = input_text(state);
  const size_t preset = chosen_preset(state);
  const WindowId w = window_id(state.target);
  // The host may have finished while the answer is still being shown: the
  // rest of it goes first, then the new question, rather than a "stop" the
  // host has no use for.
  if (conversation->busy() && done_waiting(state.target)) conversation->done_arrived();
  if (conversation->catching_up()) catch_up(state);
  if (conversation->busy()) {
    send_request(Request(StopRequest{w}));
    return;
  }
  const std::optional<Question> question = prepare_question(input, preset);
  if (!question) return;
  if (!pipe_connected()) {
    show_message(state, kNotRunningSend, Style::error);  // the box keeps the text
    return;
  }
  const TargetKind kind = target_kind(state);
  EditContext context = kind == TargetKind::EditControl ? read_context(state.target) : EditContext{};
  const TranscriptUpdate update(state.ui.transcript);
  append(state, " " + question->echo + " ", Style::question, true);
  if (context.source != ContextSource::none) {
    append(state, context_line(context), Style::note, true);
  } else if (kind == TargetKind::EditControl) {
    show_message(state, kNoEdit, Style::error);  // the question still goes, without context
  }

  SendRequest request;
  request.w = w;
  request.text = question->text;
  request.context = context.text;
  request.provider = state.ui.current_provider;
  request.model = state.ui.current_model;
  request.preset = question->preset_id;
  if (state.ui.input) SetWindowTextW(state.ui.input, L"");
  if (state.ui.preset) SendMessageW(state.ui.preset, CB_SETCURSEL, 0, 0);

  const uint64_t connection = queue_request(Request(std::move(request)));
  if (connection == 0) {
    show_message(state, kNotQueued, Style::error);
    return;
  }
  conversation->question_sent(std::move(context), connection);
  sync_busy(state);
}

void on_login(PanelState& state) {
  LoginRequest request;
  request.w = window_id(state.target);
  request.provider = state.ui.current_provider;
  if (!send_request(Request(std::move(request)))) show_message(state, kNotRunning, Style::error);
}

void on_model_selected(PanelState& state) {
  if (!state.ui.model) return;
  const LRESULT index = SendMessageW(state.ui.model, CB_GETCURSEL, 0, 0);
  if (index < 0 || static_cast<size_t>(index) >= state.ui.models.size()) return;
  const ModelEntry& entry = state.ui.models[static_cast<size_t>(index)];
  state.ui.current_provider = entry.provider;
  state.ui.current_model = entry.model;
  send_request(Request(SelectRequest{entry.provider, entry.model}));
  layout(state);  // the login button follows the provider
}

void switch_masking(PanelState& state, bool on) {
  log_line(std::string("개인정보 가리기 요청 ") + (on ? "켬" : "끔"));
  // The host's state event confirms the switch; until then the menu shows
  // what the user chose.
  if (send_request(Request(MaskRequest{window_id(state.target), on}))) {
    state.ui.mask_personal = on;
  } else {
    show_message(state, kNotRunning, Style::error);
  }
}

namespace {

// More events wait: the panel comes back for them after the application's
// own messages. Posted messages are taken before input, so while input waits
// the panel uses a timer, which comes after it. Without a way back the target
// is notified again, or the rest would wait for the next event.
void come_back_later(PanelState& state) {
  if (state.panel) {
    if (HIWORD(GetQueueStatus(QS_INPUT)) == 0 && PostMessageW(state.panel, ui_message(), kUiCatchUp, 0)) return;
    if (SetTimer(state.panel, kCatchUpTimerId, USER_TIMER_MINIMUM, nullptr)) return;
  }
  notify_again(state.target);
}

// Takes at most `limit` of the window's events and shows them, with the
// connection's state; what is left is the caller's to come back for.
PendingEvents show_events(PanelState& state, size_t limit) {
  PendingEvents pending = take_events(state.target, limit);
  AppendBatch batch;
  if (pending.connection != state.ui.last_connection) {
    // Compared by number, so that a connection lost and made again while
    // the thread was busy is noticed as well: the question that went out
    // over the old one can no longer end.
    state.ui.last_connection = pending.connection;
    if (state.conversation) state.conversation->connection_seen(pending.connection);
    state.ui.status_text.clear();
    if (pending.connection != 0 && pending.global) show_event(state, *pending.global, batch);
    if (state.panel) InvalidateRect(state.panel, nullptr, FALSE);
  } else if (pending.global) {
    // Applied again on every notification; a state seen twice changes nothing.
    show_event(state, *pending.global, batch);
  }
  // The transcript is drawn once, when all of them are in.
  const TranscriptUpdate update(state.ui.transcript);
  for (const Event& event : pending.own) show_event(state, event, batch);
  batch.flush(state);
  if (pending.done_waiting && state.conversation) state.conversation->done_arrived();
  sync_busy(state);
  probe_events_taken(state.target, pending.own);
  return pending;
}

// The rest of a backlog whose "done" has arrived, at once: the user has
// asked the next question.
void catch_up(PanelState& state) {
  if (show_events(state, kWindowEventCapacity).more) come_back_later(state);
}

}  // namespace

void on_pipe_message(PanelState& state) {
  const uint64_t started = monotonic_ms();
  // A panel without its window drops its events, all of them at once.
  size_t& share = state.ui.turn_events;
  share = std::clamp<size_t>(share, kEventsPerTurn, kWindowEventCapacity);
  const PendingEvents pending = show_events(state, state.panel ? share : kWindowEventCapacity);
  if (!pending.own.empty()) {
    const uint64_t took = monotonic_ms() - started;
    if (took > kSlowTurnMs) share = std::min(share * 2, kWindowEventCapacity);
    if (took < kSlowTurnMs / 2) share = std::max(share / 2, kEventsPerTurn);
  }
  if (pending.more) come_back_later(state);
}

void on_transcript_link(PanelState& state, const ENLINK& link) {
  if (link.msg == WM_LBUTTONDOWN || link.msg == WM_LBUTTONDBLCLK) {
    // EN_LINK comes while the rich edit handles the press: the message time is its own.
    const LinkPress press{link.chrg.cpMin, static_cast<uint32_t>(GetMessageTime()), GET_X_LPARAM(link.lParam),
                          GET_Y_LPARAM(link.lParam), link.msg == WM_LBUTTONDBLCLK};
    state.ui.link_clicks.press(press, {GetDoubleClickTime(), GetSystemMetrics(SM_CXDOUBLECLK),
                                       GetSystemMetrics(SM_CYDOUBLECLK)});
    return;
  }
  if (link.msg != WM_LBUTTONUP) return;
  const bool clicked = state.ui.link_clicks.release(link.chrg.cpMin);
  if (!clicked || !state.conversation) return;
  const ApplyItem* item = state.conversation->item_at(static_cast<size_t>(link.chrg.cpMin));
  if (!item) return;
  // Copies: showing a message may trim the transcript and drop the item.
  const std::string answer = item->answer;
  const EditContext context = item->context;
  if (target_kind(state) == TargetKind::Hangul) {
    if (send_request(Request(ApplyRequest{window_id(state.target), answer}))) {
      show_message(state, kHangulApplying, Style::note);
    } else {
      show_message(state, kNotRunning, Style::error);
    }
    return;
  }
  switch (apply_answer(state.target, context, answer)) {
    case ApplyOutcome::applied: show_message(state, kApplied, Style::note); break;
    case ApplyOutcome::no_edit: show_message(state, kNoEdit, Style::error); break;
    case ApplyOutcome::changed: show_message(state, kChanged, Style::error); break;
  }
}

}  // namespace lumaro::hook
