// The process's one client of the host's pipe. A thread named "lumaro-pipe"
// connects, announces the process and its panels, writes the panels'
// requests and hands each host event to its panel by posting
// "Lumaro.Pipe.v1" to the panel's target window. It only ever posts to GUI
// threads, and GUI threads only take short locks here, so neither side can
// make the other wait. It reconnects for as long as it runs; only the unload
// thread stops it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ipc/messages.h"

namespace lumaro::hook {

// Starts the thread unless a client is already running.
void start_pipe_client();

// Unload only: takes the client out of its slot. The caller then calls
// stop_pipe_client on the result outside every lock.
struct PipeClient;
PipeClient* take_pipe_client();
// Signals the client's stop event, waits for its thread and frees it.
void stop_pipe_client(PipeClient* client);

// True while a connection to the host stands (may be stale for an instant).
bool pipe_connected() noexcept;
// The number of the connection that stands now, 0 when none. Every new
// connection of the process gets a new number, so a panel that compares
// numbers notices a connection lost and replaced while its thread was busy,
// which a connected flag read before and after cannot show.
uint64_t pipe_connection() noexcept;

// Queues the request for the host; false (and nothing queued) when not
// connected or no client runs.
bool send_request(const Request& request);
// The same, returning the number of the connection the request was queued
// for (0: not queued). The number is read before the request is queued: if
// that connection ends meanwhile, the request is either lost with it or goes
// out over the next one, and either way the panel sees a newer number.
uint64_t queue_request(const Request& request);

// Posts "Lumaro.Pipe.v1" to every attached window that has no notification
// pending (one a window has not yet answered with take_events).
void notify_all();

struct PendingEvents {
  std::optional<Event> global;  // the last "state" event or event for w 0
  std::vector<Event> own;       // this window's oldest events in arrival order
  bool more = false;            // the window has further events waiting
  bool done_waiting = false;    // a "done" is among the events still waiting
  uint64_t connection = 0;      // pipe_connection() as it stood after the events were taken
};
// At most `limit` of the window's events. While `more` is true the window
// stays marked as notified, so nothing is posted for its newer events: the
// caller must come back for them (take_events again) or call notify_again.
// Once none are left the window's pending notification is forgotten before
// the global event and the connection are read: a change made after that
// read posts a new notification, so the window never misses the last one (a
// lost connection would otherwise leave the panel busy and "connected" until
// the next event).
PendingEvents take_events(HWND window, size_t limit);

// Whether a "done" waits among the window's queued events.
bool done_waiting(HWND window);

// Posts "Lumaro.Pipe.v1" to the window again, for a window that could not
// arrange to come back for its remaining events by itself.
void notify_again(HWND window);

// Detach, and attach again: drops the window's queued events and forgets its
// pending notification. Events keep arriving for a window after its panel is
// released (the rest of an answer), and their notification reaches a window
// without the panel's subclass; a new panel of that window starts clean, or
// it would never be notified again.
void drop_window_events(HWND window);

// Unload, with no client running and no panel counted (the caller holds the
// lock that attaches count under): frees the event queue, whatever it still
// holds, and the stored global event.
void release_pipe_events();

// Caption of a target window for "open", read without sending a message so
// that the pipe thread never waits for a GUI thread.
std::string window_caption(HWND window);

}  // namespace lumaro::hook
