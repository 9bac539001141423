// Finding one Hangul process's automation object in the Running Object Table.
// Thread: the automation worker (its apartment receives the reference).
#pragma once

#include <cstdint>

#include "hwp/com_session_win.h"

namespace lumaro {

// Attaches the session to the automation object of process `pid`; a failure
// is NotFound with the reason in its message.
HwpResult<bool> connect_session(ComSession& session, uint32_t pid);

}  // namespace lumaro
