#include "hwp/hangul_client_win.h"

#include <memory>

#include "hwp/hwp_worker_win.h"

namespace lumaro {
namespace {

// The client's channel as the steps see it; empty when no worker could be had.
std::optional<HwpCaller> caller_for(uint32_t pid) {
  auto client = hwp_clients().client_for_pid(pid);
  if (!client) return std::nullopt;
  return HwpCaller([c = std::move(*client)](const HwpCommand& command, uint32_t limit_ms) {
    return c->call(command, limit_ms);
  });
}

const HwpCaller* pointer(const std::optional<HwpCaller>& caller) { return caller ? &*caller : nullptr; }

}  // namespace

StatusOutcome hangul_status_for(uint32_t pid, const HangulLimits& limits) {
  const auto caller = caller_for(pid);
  return hangul_status_step(pointer(caller), limits);
}

Result<ReadOutcome, UserText> hangul_read_for(uint32_t pid, const HangulLimits& limits) {
  const auto caller = caller_for(pid);
  return hangul_read_step(pointer(caller), limits);
}

std::string hangul_apply_for(uint32_t pid, std::string_view answer, const std::vector<DocumentRead>& reads,
                             const HangulLimits& limits) {
  const auto caller = caller_for(pid);
  return hangul_apply_step(pointer(caller), answer, reads, limits);
}

bool hold_hangul_client(uint32_t pid) { return hwp_clients().hold(pid); }

void release_hangul_client(uint32_t pid) { hwp_clients().release(pid); }

}  // namespace lumaro
