// What crosses the automation gate: the arguments of a member call, the
// values it returns, and the two allow-lists that decide what may be called
// at all. Pure values and checks; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hwp/hwp_error.h"

namespace lumaro {

// Index into the worker's object table; 0 is the root automation object.
using ObjId = uint32_t;
constexpr ObjId kRootObject = 0;
// The root and 4095 temporaries.
constexpr size_t kMaxObjects = 4096;

namespace arg {
struct Int { int32_t v = 0; };
struct Float { double v = 0; };
struct Bool { bool v = false; };
struct Str { std::string v; };
struct Obj { ObjId v = 0; };
struct OutInt {};
struct OutStr {};
}  // namespace arg

// One argument; the output forms give a by-reference slot whose value comes
// back in CallResult::outs.
using Arg = std::variant<arg::Int, arg::Float, arg::Bool, arg::Str, arg::Obj, arg::OutInt, arg::OutStr>;

namespace val {
struct Empty { bool operator==(const Empty&) const = default; };
struct Bool { bool v = false; bool operator==(const Bool&) const = default; };
struct Int { int32_t v = 0; bool operator==(const Int&) const = default; };
struct Float { double v = 0; bool operator==(const Float&) const = default; };
struct Str { std::string v; bool operator==(const Str&) const = default; };
struct Obj { ObjId v = 0; bool operator==(const Obj&) const = default; };
}  // namespace val

using Value = std::variant<val::Empty, val::Bool, val::Int, val::Float, val::Str, val::Obj>;

struct CallResult {
  Value value;
  std::vector<Value> outs;  // one per output argument, in argument order
};

enum class InvokeKind : uint8_t { Method, Get, Put };

// Empty and Obj true; Bool itself; numbers non-zero; Str non-empty.
bool truthy(const Value& value) noexcept;

// Bool 0/1, Int itself, Float truncated and saturated (NaN 0); else nothing.
std::optional<int32_t> as_int(const Value& value) noexcept;

// "Str(\"x\")", "Int(3)", ...: a value or argument in a diagnostic message.
std::string render_value(const Value& value);
std::string render_arg(const Arg& arg);

bool member_allowed(std::string_view member) noexcept;
bool action_allowed(std::string_view action) noexcept;

// Whether a call may go ahead; the refusal when the allow-lists forbid it.
// Checked before anything reaches Hangul.
HwpResult<void> check_allowed(std::string_view member, const std::vector<Arg>& args);

// UTF-16 from valid UTF-8 (characters beyond the BMP as surrogate pairs), and
// back with every unpaired surrogate turned into U+FFFD.
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16);

}  // namespace lumaro
