// The connector preflight on Windows: decides with preflight_rules.h, then
// probes the control port, starts the connector the way the AI tools are
// started (no console window, all three standard handles as pipes), writes
// the three requests and waits for the tools/list answer. The connector is
// terminated and waited for on every path once it has started.
// Runs on the engine's worker thread; blocks for at most the probe, the
// answer limit, the standard-error grace and the connector's end.
#pragma once

#include <cstdint>

#include "connector/preflight_rules.h"
#include "engine/workers.h"

namespace lumaro {

// The waits, injectable so tests need not sit through the shipped ones.
struct PreflightLimits {
  uint32_t answer_ms = kPreflightAnswerMs;
  uint32_t probe_ms = kPreflightProbeMs;
  uint32_t stderr_grace_ms = kPreflightStderrGraceMs;
};

PanelCheck run_preflight(const ConnectorTarget& target, const PreflightLimits& limits = {});

}  // namespace lumaro
