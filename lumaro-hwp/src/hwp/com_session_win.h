// The automation gate over COM: the worker's object table (root automation
// object at 0, temporaries after it) and the one call path to Hangul,
// IDispatch::Invoke, with its argument and result conversions.
// Owner and thread: the automation worker of one Hangul process, inside its
// single-threaded apartment; the references never leave that thread.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/unique_com_win.h"
#include "hwp/automation.h"

namespace lumaro {

class ComSession final : public Automation {
 public:
  ComSession() = default;
  ComSession(const ComSession&) = delete;
  ComSession& operator=(const ComSession&) = delete;
  ~ComSession() override { release_all(); }

  bool connected() const noexcept { return !table_.empty(); }
  // The root automation object, after letting go of everything held before.
  void attach_root(ComPtr<IDispatch> root) noexcept;
  std::optional<uint64_t> deadline() const noexcept override { return deadline_ms_; }
  void set_deadline(std::optional<uint64_t> end_ms) noexcept override { deadline_ms_ = end_ms; }
  void clear_deadline() noexcept { deadline_ms_.reset(); }

  HwpResult<CallResult> invoke(ObjId target, InvokeKind kind, std::string_view member,
                               const std::vector<Arg>& args) override;

  // Everything but the root; after every command.
  void release_temporaries() noexcept;
  // Everything; the session is then not connected.
  void release_all() noexcept;
  size_t object_count() const noexcept { return table_.size(); }

 private:
  // The call's result as a value; an object is added to the table. The
  // caller still owns (and clears) the variant.
  HwpResult<Value> take_result(const VARIANT& result);

  std::vector<ComPtr<IDispatch>> table_;
  // Dispatch ids already looked up, per object and member: an id stays the
  // same for the life of the object, and a second cross-process round trip
  // per call would halve the call rate. Dropped with the objects.
  std::map<std::pair<ObjId, std::string>, DISPID, std::less<>> ids_;
  std::optional<uint64_t> deadline_ms_;
};

}  // namespace lumaro
