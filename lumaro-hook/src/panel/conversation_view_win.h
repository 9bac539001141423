// The panel's conversation on screen: sending the question typed into the
// panel, logging in and choosing a model, showing each host event in the
// transcript, and applying an answer when its "문서에 적용" link is clicked.
// What is shown and kept is decided by the panel's Conversation; this layer
// only reads and writes the controls and queues requests for the host, so
// nothing here ever waits. GUI thread of the target only.
#pragma once

#include <windows.h>

#include <richedit.h>

#include <cstddef>
#include <cstdint>

#include "panel/panel_state_win.h"

namespace lumaro::hook {

// After create_controls: the conversation for the target's kind and the
// welcome line.
void start_conversation(PanelState& state);

// Enter in the question box or the send button: sends the question, or
// stops the running one. A question whose "done" has arrived is no longer
// running: the rest of its answer is shown first, then the new one goes.
void send_question(PanelState& state);
// The login button.
void on_login(PanelState& state);
// The model selector's choice changed.
void on_model_selected(PanelState& state);
// The panel menu's masking switch: asks the host to mask personal data in
// every panel's questions, or to stop.
void switch_masking(PanelState& state, bool on);

// At most this many host events are shown per turn of the application's
// message loop: a backlog (a thread that was busy while an answer streamed
// in) is shown over several turns, so the application handles its input in
// between instead of waiting for thousands of events at once.
// When a turn takes longer than kSlowTurnMs anyway (the control itself is
// slow, as Wine's rich edit is with a very long paragraph, where each
// insertion lays the whole paragraph out again), smaller shares cannot keep
// the turns short and only multiply that cost: the share doubles after each
// slow turn and halves again, down to kEventsPerTurn, after each quick one.
inline constexpr size_t kEventsPerTurn = 64;
inline constexpr uint64_t kSlowTurnMs = 50;
// "Lumaro.Ui.v1" posted to the panel window: with kUiSend, Enter was pressed
// in the question box (send_question runs after the key's own handling).
// With kUiCatchUp, the panel comes back for a backlog's next events; while
// input waits it uses this timer of the panel window instead (timers come
// after input).
inline constexpr WPARAM kUiSend = 1;
inline constexpr WPARAM kUiCatchUp = 2;
inline constexpr UINT_PTR kCatchUpTimerId = 0x4C43;

// "Lumaro.Pipe.v1" reached the target, or the panel came back for more: the
// connection's state and this window's next queued host events.
void on_pipe_message(PanelState& state);

// EN_LINK from the transcript; a click (press and release) on an apply link
// applies its answer once, a double click too.
void on_transcript_link(PanelState& state, const ENLINK& link);

}  // namespace lumaro::hook
