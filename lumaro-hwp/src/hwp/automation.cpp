#include "hwp/automation.h"

namespace lumaro {

HwpResult<ObjId> get_object(Automation& gate, ObjId target, std::string_view member) {
  auto r = gate.invoke(target, InvokeKind::Get, member, {});
  if (!r) return std::move(r).error();
  if (auto* obj = std::get_if<val::Obj>(&r->value)) return obj->v;
  return hwp_error(HwpErrorKind::Unsupported,
                   std::string(member) + " 이(가) 개체가 아님: " + render_value(r->value));
}

HwpResult<bool> put_property(Automation& gate, ObjId target, std::string_view member, Arg value) {
  auto r = gate.invoke(target, InvokeKind::Put, member, {std::move(value)});
  if (!r) return std::move(r).error();
  return true;
}

HwpResult<bool> run_action(Automation& gate, ObjId haction, std::string_view action) {
  auto r = gate.invoke(haction, InvokeKind::Method, "Run", {arg::Str{std::string(action)}});
  if (!r) return std::move(r).error();
  return truthy(r->value);
}

}  // namespace lumaro
