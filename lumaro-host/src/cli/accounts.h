// The account steps shared by the engine's mock answers and the Windows
// workers: the state changes and notes of a login or logout, which must look
// the same whichever tool (or the mock) did the work. Worker or login threads
// (mark_login_started: the thread that starts the login); none holds the
// engine's lock while it sends.
#pragma once

#include "engine/chat_engine.h"

namespace lumaro {

// Checks every provider in catalogue order, each published (state and
// broadcast) as soon as it is known; a login under way keeps its state.
void account_refresh(ChatEngine& engine);

// Sends "§account:{…}" for the provider to window w (may run its tool).
void send_account_note(ChatEngine& engine, WindowId w, ConnectionId connection, Provider provider);

// A login has started: logging_in, the state broadcast, the started note.
// Called before anything can end the login, so login_finished always comes
// after and a tool that ends at once never leaves logging_in behind.
void mark_login_started(ChatEngine& engine, WindowId w, ConnectionId connection, Provider provider);

// The login has ended, whichever way: the checked state replaces logging_in,
// then the log line, the broadcast and the account note.
void login_finished(ChatEngine& engine, WindowId w, ConnectionId connection, Provider provider);

// A successful logout: state out, the provider's resume ids forgotten in
// every panel, the log line, the broadcast and the note.
void logout_succeeded(ChatEngine& engine, WindowId w, ConnectionId connection, Provider provider);

}  // namespace lumaro
