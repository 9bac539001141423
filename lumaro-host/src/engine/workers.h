// The work the chat engine hands off: everything that runs an AI tool, reads
// a tool's files or drives a target application. The engine decides when a
// step runs, keeps the state and sends every event of the steps that return a
// value; the mock answers (LUMARO_MOCK) are the engine's own and never reach
// these methods, so an implementation only does real work. The one exception
// is connector_preflight, whose mock rule depends on the file system.
//
// Owner: whoever builds the engine (the Windows host's WinWorkers, a test's
// fake); it outlives the engine and every thread the engine starts.
// Threads: each method says where it is called. Methods called on worker
// threads may block for as long as their tool runs; they are called without
// the engine's lock and may be called concurrently, for different panels and
// providers alike.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/target_app.h"
#include "base/result.h"
#include "cli/usage_parse.h"
#include "engine/job_handle.h"
#include "engine/turn_request.h"
#include "hwp/document_read.h"
#include "ipc/messages.h"
#include "providers/catalogue.h"

namespace lumaro {

class ChatEngine;

// A login the panel asked for (outside mock mode).
struct LoginStart {
  WindowId w = 0;
  ConnectionId connection = 0;
  Provider provider = Provider::claude;
  std::string method;    // the request's method, as sent
  bool browser = false;  // the panel is the browser extension: the sign-in address goes to it as a note
};

// The outcome of a panel's connection check: whether the panel may ask, and
// the status text it shows.
struct PanelCheck {
  bool ok = false;
  std::string text;
};

// The spreadsheet connector check of a newly opened panel.
struct ConnectorTarget {
  WindowId w = 0;
  std::string display;  // the application's short name
  std::string exe;      // the hello's executable
  TargetApp row;
};

// A Hangul document as read for a question: the text that becomes the turn's
// context, the document's path at the read (what an apply checks it still
// writes to; none for a document never saved), whether the read was of a
// selection, the note that tells the panel what goes with the question,
// when the text was too long to send whole, how many characters of it went,
// and the fingerprint of the whole text read (what an apply checks still
// stands there; none without context).
struct HangulRead {
  HangulRead(std::string context = {}, std::optional<std::string> snapshot = std::nullopt, bool selection = false,
             std::string note = {}, std::optional<size_t> cut_after = std::nullopt,
             std::optional<uint64_t> fingerprint = std::nullopt)
      : context(std::move(context)),
        snapshot(std::move(snapshot)),
        selection(selection),
        note(std::move(note)),
        cut_after(cut_after),
        fingerprint(fingerprint) {}

  std::string context;
  std::optional<std::string> snapshot;
  bool selection = false;
  std::string note;  // empty: none
  std::optional<size_t> cut_after;
  std::optional<uint64_t> fingerprint;
};

struct HangulApply {
  WindowId w = 0;
  uint32_t pid = 0;  // the Hangul process
  std::string text;  // the answer to apply
  // The reads the answer answers, newest first: it goes only into a document
  // one of them was read from (see hangul_apply_step).
  std::vector<DocumentRead> reads;
};

class Workers {
 public:
  virtual ~Workers() = default;

  // Connection thread (or the worker thread of a Hangul read, which asks once
  // the document is read). Starts the provider's tool for a turn and returns
  // the job's handle; the job delivers its items through engine.deliver, the
  // last always a FinishedItem, possibly before this returns. Or the sentence
  // that ends the turn, when no job started (nothing is delivered then).
  virtual Result<JobHandle, UserText> start_tool_job(ChatEngine& engine, TurnRequest request) = 0;

  // Worker thread. The login state the provider's own tool reports: missing,
  // out or in.
  virtual LoginState probe_login(Provider provider) = 0;

  // Worker thread. The provider's account description (see account_parse.h).
  // `login_check` is the engine's full login check (mock switches first);
  // call it only where the description depends on the login state, as it may
  // run the tool again.
  virtual nlohmann::json account_status(Provider provider, const std::function<LoginState()>& login_check) = 0;

  // Connection thread; must not wait for the tool. False after sending the
  // panel the note that says why the login did not start. True once started,
  // in which case the login has already been marked started
  // (mark_login_started, before anything that can end it) and login_finished
  // follows exactly once when the tool ends.
  virtual bool start_login(ChatEngine& engine, const LoginStart& start) = 0;

  // Worker thread. Logs the provider out; or the sentence for the panel.
  virtual Result<void, UserText> logout(Provider provider) = 0;

  // Worker thread. The Claude plan usage; empty when it cannot be had.
  virtual std::vector<UsageEntry> claude_usage() = 0;

  // Worker thread, also in mock mode. Whether the connector of a connector
  // app's panel answers; in mock mode a missing connector program passes.
  virtual PanelCheck connector_preflight(const ConnectorTarget& target) = 0;

  // Worker thread. Whether the Hangul document of panel w (process pid) can
  // be read and written.
  virtual PanelCheck hangul_status(WindowId w, uint32_t pid) = 0;

  // Worker thread. Reads the document for a question in panel w; or the
  // sentence that ends the turn.
  virtual Result<HangulRead, UserText> hangul_read(WindowId w, uint32_t pid) = 0;

  // Worker thread. Writes an answer into the document; the note for the panel.
  virtual std::string hangul_apply(const HangulApply& apply) = 0;

  // Connection thread, when a Hangul connection says hello with process
  // pid: the Hangul steps may reach that process until release_hangul(pid).
  // False when no more Hangul processes can be held. Must not block.
  virtual bool hold_hangul(uint32_t pid) = 0;
  // Connection thread, when a Hangul connection ends, once for every pid it
  // held: lets go of whatever the Hangul steps hold for that process. Must
  // not block.
  virtual void release_hangul(uint32_t pid) = 0;

  // Job thread, for a chatgpt turn that reported its conversation: the model
  // and effort notes its tool recorded, in order.
  virtual std::vector<std::string> codex_turn_notes(const std::string& conversation_id) = 0;
};

}  // namespace lumaro
