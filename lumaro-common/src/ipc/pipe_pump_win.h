// The I/O loop of one connected end of the panel pipe, shared by the host's
// connection threads and the panel DLL's pipe thread.
//
// Runs on the connection's own thread until the peer goes, a read or write
// fails, or `stop` is signalled. Lines queued on `outbox` are written first
// (each with its LF), so a peer that keeps sending cannot starve the answers
// it waits for; every complete line received goes to `on_line`, in order, on
// this thread, as a view valid for that call only. A peer that stops
// reading cannot hold the thread: `stop` also ends a pending write, and
// reading goes on while a write waits, so two ends that both write long
// lines at once do not wait on each other. Returns with no operation
// pending on `pipe`.
#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

#include "ipc/outbox_win.h"

namespace lumaro {

void pump_pipe(HANDLE pipe, Outbox& outbox, HANDLE stop, const std::function<void(std::string_view)>& on_line);

// Cancels an overlapped operation (if still pending) and waits until the
// system no longer uses its OVERLAPPED record and buffer.
void finish_cancelled(HANDLE file, OVERLAPPED* ov) noexcept;

}  // namespace lumaro
