// The gate seen from the document operations: one call on one object of the
// worker's object table, and the few shapes of call built on it. The COM
// session (com_session_win.h) is the implementation; the operations never
// see COM.
// Thread: the automation worker of one Hangul process, one call at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "hwp/hwp_error.h"
#include "hwp/hwp_value.h"

namespace lumaro {

class Automation {
 public:
  virtual ~Automation() = default;
  // Member `member` of object `target`, checked against the allow-lists and
  // the command's deadline before Hangul sees it.
  virtual HwpResult<CallResult> invoke(ObjId target, InvokeKind kind, std::string_view member,
                                       const std::vector<Arg>& args) = 0;
  // The command's deadline on the monotonic clock (monotonic_ms), if any.
  virtual std::optional<uint64_t> deadline() const noexcept = 0;
  virtual void set_deadline(std::optional<uint64_t> end_ms) noexcept = 0;
};

// A clean-up step of a command (releasing a scan, putting the caret back,
// leaving a table): it runs even after the command's time is up, and the
// command's deadline holds again for whatever follows it.
class WithoutDeadline {
 public:
  explicit WithoutDeadline(Automation& gate) noexcept : gate_(gate), saved_(gate.deadline()) {
    gate_.set_deadline(std::nullopt);
  }
  WithoutDeadline(const WithoutDeadline&) = delete;
  WithoutDeadline& operator=(const WithoutDeadline&) = delete;
  ~WithoutDeadline() { gate_.set_deadline(saved_); }

 private:
  Automation& gate_;
  std::optional<uint64_t> saved_;
};

// A property whose value must be an object.
HwpResult<ObjId> get_object(Automation& gate, ObjId target, std::string_view member);
// Sets a property; the returned value is dropped.
HwpResult<bool> put_property(Automation& gate, ObjId target, std::string_view member, Arg value);
// HAction.Run(action): whether the action ran.
HwpResult<bool> run_action(Automation& gate, ObjId haction, std::string_view action);

}  // namespace lumaro
