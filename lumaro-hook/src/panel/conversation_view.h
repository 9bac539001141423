// The panel's conversation on screen: sending the question typed into the
// panel, logging in and choosing a model, showing each host event in the
// transcript, and applying an answer when its "문서에 적용" link is clicked.
// What is shown and kept is decided by the panel's Conversation; this layer
// only reads and writes the controls and queues requests for the host, so
// nothing here ever waits. GUI thread of the target only.
#pragma once

#include <windows.h>

#include <richedit.h>

#include "panel/panel_state.h"

namespace lumaro::hook {

// After create_controls: the conversation for the target's kind and the
// welcome line.
void start_conversation(PanelState& state);

// Enter in the question box or the send button: sends the question, or
// stops the running one.
void send_question(PanelState& state);
// The login button.
void on_login(PanelState& state);
// The model selector's choice changed.
void on_model_selected(PanelState& state);

// "Lumaro.Pipe.v1" reached the target: the connection's state and this
// window's queued host events.
void on_pipe_message(PanelState& state);

// EN_LINK from the transcript; acts on the left button's release.
void on_transcript_link(PanelState& state, const ENLINK& link);

}  // namespace lumaro::hook
