// Workers for the native engine tests: every call is recorded, every answer
// can be set beforehand. Unset answers are those of a machine without any AI
// tool or target automation: tools missing, steps failing with their
// sentence. A started tool job produces nothing by itself; the test delivers
// its items through the engine, as the job's threads would.
//
// Set the answers before the engine can call (before the request that leads
// to the call); the records are read through the copying accessors, which
// take the fake's own lock. Any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/account_parse.h"
#include "cli/accounts.h"
#include "cli/login_plan.h"
#include "engine/chat_engine.h"
#include "engine/workers.h"

namespace lumaro {

class FakeWorkers final : public Workers {
 public:
  // ---- answers ----
  bool tool_job_starts = false;            // else the turn ends with the refusal below
  ProviderArray<LoginState> probed{{LoginState::missing, LoginState::missing, LoginState::missing}};
  std::optional<nlohmann::json> account;   // else "not installed"
  bool login_starts = false;               // else the "not installed" note
  bool logout_succeeds = false;            // else the "not installed" sentence
  std::vector<UsageEntry> usage;
  std::optional<PanelCheck> connector_check;  // else a failed check
  PanelCheck hangul_check{false, "한글 문서 연결 안 됨"};
  Result<HangulRead, UserText> hangul_document = UserText{"한글 문서를 읽지 못했습니다"};
  std::string apply_note = "적용하지 못했습니다";
  std::function<void()> during_hangul_read;  // runs inside the read, as requests that arrive meanwhile
  std::function<void()> during_hangul_status;  // runs inside the status check, likewise
  bool hangul_holds_granted = true;
  std::vector<std::string> codex_notes;

  // ---- records, in call order ----
  std::vector<std::string> calls() { return copy(calls_); }
  std::vector<TurnRequest> turns() { return copy(turns_); }
  std::vector<LoginStart> logins() { return copy(logins_); }
  std::vector<HangulApply> applies() { return copy(applies_); }
  // The cancel flag of the last started tool job.
  std::shared_ptr<CancelFlag> last_job() { return copy(last_job_); }

  Result<JobHandle, UserText> start_tool_job(ChatEngine&, TurnRequest request) override {
    const std::string label(provider_label(request.reply.provider));
    std::lock_guard lock(mutex_);
    calls_.push_back("start_tool_job " + std::string(provider_id(request.reply.provider)));
    turns_.push_back(request);
    if (!tool_job_starts) return UserText{label + " 를 실행하지 못했습니다: 이 시험에는 도구 실행기가 없습니다"};
    last_job_ = std::make_shared<CancelFlag>();
    return JobHandle(last_job_);
  }

  LoginState probe_login(Provider provider) override {
    record("probe_login " + std::string(provider_id(provider)));
    return probed[provider];
  }

  nlohmann::json account_status(Provider provider, const std::function<LoginState()>&) override {
    record("account_status " + std::string(provider_id(provider)));
    return account.value_or(account_not_installed(provider));
  }

  bool start_login(ChatEngine& engine, const LoginStart& start) override {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back("start_login " + std::string(provider_id(start.provider)));
      logins_.push_back(start);
    }
    if (!login_starts) {
      engine.send_event(start.connection,
                        NoteEvent{start.w, fill_message(kToolNotInstalled, provider_product_name(start.provider))});
      return false;
    }
    mark_login_started(engine, start.w, start.connection, start.provider);
    return true;
  }

  Result<void, UserText> logout(Provider provider) override {
    record("logout " + std::string(provider_id(provider)));
    if (logout_succeeds) return {};
    return UserText{fill_message(kToolNotInstalled, provider_product_name(provider))};
  }

  std::vector<UsageEntry> claude_usage() override {
    record("claude_usage");
    return usage;
  }

  PanelCheck connector_preflight(const ConnectorTarget& target) override {
    record("connector_preflight " + target.display + " " + target.exe);
    return connector_check.value_or(PanelCheck{false, target.display + " 연결 점검 실패"});
  }

  PanelCheck hangul_status(WindowId w, uint32_t pid) override {
    record("hangul_status " + std::to_string(w) + " " + std::to_string(pid));
    if (during_hangul_status) during_hangul_status();
    return hangul_check;
  }

  Result<HangulRead, UserText> hangul_read(WindowId w, uint32_t pid) override {
    record("hangul_read " + std::to_string(w) + " " + std::to_string(pid));
    if (during_hangul_read) during_hangul_read();
    return hangul_document;
  }

  std::string hangul_apply(const HangulApply& apply) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("hangul_apply " + std::to_string(apply.w) + " " + std::to_string(apply.pid));
    applies_.push_back(apply);
    return apply_note;
  }

  bool hold_hangul(uint32_t pid) override {
    record("hold_hangul " + std::to_string(pid));
    return hangul_holds_granted;
  }
  void release_hangul(uint32_t pid) override { record("release_hangul " + std::to_string(pid)); }

  std::vector<std::string> codex_turn_notes(const std::string& conversation_id) override {
    record("codex_turn_notes " + conversation_id);
    return codex_notes;
  }

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  template <typename T>
  T copy(const T& value) {
    std::lock_guard lock(mutex_);
    return value;
  }

  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<TurnRequest> turns_;
  std::vector<LoginStart> logins_;
  std::vector<HangulApply> applies_;
  std::shared_ptr<CancelFlag> last_job_;
};

}  // namespace lumaro
