// The host's Hangul steps bound to the process-wide worker registry: what
// the chat engine's workers call for a panel in a Hangul window.
// Thread: short-lived host worker threads; never the engine's lock holder.
#pragma once

#include <cstdint>

#include "hwp/hangul_steps.h"

namespace lumaro {

StatusOutcome hangul_status_for(uint32_t pid, const HangulLimits& limits = {});
Result<ReadOutcome, UserText> hangul_read_for(uint32_t pid, const HangulLimits& limits = {});
std::string hangul_apply_for(uint32_t pid, std::string_view answer, const std::vector<DocumentRead>& reads,
                             const HangulLimits& limits = {});
// A panel connection of process pid said hello: the steps may reach it from
// now on. False when too many Hangul processes are held.
bool hold_hangul_client(uint32_t pid);
// That connection ended: with the last holder gone, its worker ends after
// its command.
void release_hangul_client(uint32_t pid);

}  // namespace lumaro
