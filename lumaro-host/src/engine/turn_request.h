// One question, ready for a provider: built by the chat engine's start_turn,
// consumed by the runner (or the mock job).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/connection_registry.h"
#include "apps/connector.h"
#include "ipc/messages.h"
#include "mask/session_mask.h"
#include "providers/catalogue.h"

namespace lumaro {

// Where a job's output goes. `turn` tells this turn from a later one of the
// same panel (a window that was closed and opened again, or a new question
// after a stop): the engine drops output of a turn that is no longer the
// panel's.
struct ReplyAddress {
  ConnectionId connection = 0;
  WindowId window = 0;
  Provider provider = Provider::claude;
  uint64_t turn = 0;
  // Puts the originals back into the answer when the question was masked;
  // it goes with the address so an answer outliving its panel is restored too.
  std::shared_ptr<TurnRestore> restore;
};

struct TurnConnector {
  std::string name;  // the connector name of the target's row
  ConnectorSpec command;
};

struct TurnRequest {
  std::string system_prompt;
  std::string message;
  std::string model;
  std::vector<std::string> images;  // data URLs
  std::optional<TurnConnector> connector;
  std::optional<std::string> resume_id;
  ReplyAddress reply;
};

}  // namespace lumaro
