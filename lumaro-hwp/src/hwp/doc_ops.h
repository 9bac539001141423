// The document operations: each command as its fixed sequence of automation
// calls through the gate. Called only by the automation worker, inside a
// command (deadline set, temporaries released afterwards by the worker).
#pragma once

#include "hwp/automation.h"
#include "hwp/hwp_command.h"

namespace lumaro {

// Carries out one command on the connected automation object.
HwpResult<HwpReply> run_command(Automation& gate, const HwpCommand& command);

// Scan limits (bounded three ways, and in time by the command's deadline).
constexpr int32_t kInitScanOption = 0x77;
constexpr int32_t kInitScanRange = 0xFF;
constexpr size_t kMaxScanSteps = 100000;
constexpr size_t kScanStopChars = 1000001;

}  // namespace lumaro
