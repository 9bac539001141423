// The mock provider's job: a scripted answer streamed with fixed timing, so
// the whole chain runs without any AI tool. One thread per job; the handle's
// cancel flag is checked before each text piece.
#pragma once

#include <string>

#include "engine/chat_engine.h"

namespace lumaro {

Result<JobHandle, UserText> start_mock_job(ChatEngine& engine, TurnRequest request);

}  // namespace lumaro
