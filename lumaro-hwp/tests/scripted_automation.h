// A scripted stand-in for the automation gate, so the document operations'
// call sequences run natively: each call takes the next answer scripted for
// its member, a member with nothing (left) scripted fails, and the gate's
// allow-lists refuse what the real gate refuses, before any answer is used.
// Single-threaded, as the worker that owns a real gate.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hwp/automation.h"

namespace lumaro::testing_hwp {

class ScriptedAutomation final : public Automation {
 public:
  using Answer = HwpResult<CallResult>;

  // Answers for `member`, used one per call in this order.
  void script(const std::string& member, std::vector<Answer> answers) {
    auto& queue = scripts_[member];
    for (Answer& a : answers) queue.push_back(std::move(a));
  }
  // The answer for every call of `member` once its scripted ones are used.
  void always(const std::string& member, Answer answer) { standing_.insert_or_assign(member, std::move(answer)); }

  // Every call in order: the member, then its text arguments, each after a
  // space; " (no deadline)" when the command's deadline was lifted for it.
  const std::vector<std::string>& calls() const { return calls_; }

  HwpResult<CallResult> invoke(ObjId, InvokeKind, std::string_view member, const std::vector<Arg>& args) override {
    std::string call(member);
    for (const Arg& a : args) {
      if (const auto* s = std::get_if<arg::Str>(&a)) call += " " + s->v;
    }
    if (!deadline_) call += " (no deadline)";
    calls_.push_back(std::move(call));
    if (auto allowed = check_allowed(member, args); !allowed) return allowed.error();
    const std::string name(member);
    if (auto it = scripts_.find(name); it != scripts_.end() && !it->second.empty()) {
      Answer answer = std::move(it->second.front());
      it->second.pop_front();
      return answer;
    }
    if (auto it = standing_.find(name); it != standing_.end()) return it->second;
    return hwp_error(HwpErrorKind::Com, "no answer scripted for " + name);
  }

  std::optional<uint64_t> deadline() const noexcept override { return deadline_; }
  void set_deadline(std::optional<uint64_t> end_ms) noexcept override { deadline_ = end_ms; }

 private:
  std::map<std::string, std::deque<Answer>> scripts_;
  std::map<std::string, Answer> standing_;
  std::vector<std::string> calls_;
  std::optional<uint64_t> deadline_ = 60000;  // a command is under way
};

inline CallResult returns(Value value, std::vector<Value> outs = {}) {
  return CallResult{std::move(value), std::move(outs)};
}

}  // namespace lumaro::testing_hwp
