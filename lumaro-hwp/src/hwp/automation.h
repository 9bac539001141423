// The gate seen from the document operations: one call on one object of the
// worker's object table, and the few shapes of call built on it. The COM
// session (com_session_win.h) is the implementation; the operations never
// see COM.
// Thread: the automation worker of one Hangul process, one call at a time.
#pragma once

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
  // Lets the clean-up calls of a command run after its time is up.
  virtual void clear_deadline() noexcept = 0;
};

// A property whose value must be an object.
HwpResult<ObjId> get_object(Automation& gate, ObjId target, std::string_view member);
// Sets a property; the returned value is dropped.
HwpResult<bool> put_property(Automation& gate, ObjId target, std::string_view member, Arg value);
// HAction.Run(action): whether the action ran.
HwpResult<bool> run_action(Automation& gate, ObjId haction, std::string_view action);

}  // namespace lumaro
