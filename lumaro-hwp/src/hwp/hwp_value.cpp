#include "hwp/hwp_value.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "base/overloaded.h"
#include "base/utf8.h"

namespace lumaro {
namespace {

constexpr std::array<std::string_view, 32> kMembers = {
    "HAction", "HParameterSet", "HInsertText", "HTableCreation", "HSet", "TableProperties", "ColWidth", "Run",
    "GetDefault", "Execute", "CreateItemArray", "SetItem", "GetSelectedPos", "GetPos", "SetPos", "InitScan",
    "GetText", "ReleaseScan", "GetTextFile", "Path", "PageCount", "IsModified", "IsEmpty", "Version",
    "RegisterModule", "Rows", "Cols", "WidthType", "HeightType", "WidthValue", "Text", "TreatAsChar"};

constexpr std::array<std::string_view, 10> kActions = {"InsertText", "TableCreate", "MoveParaBegin",
                                                       "MoveSelParaEnd", "Cancel", "Delete", "BreakPara",
                                                       "CloseEx", "TableRightCell", "Undo"};

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string number(double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", d);
  return buf;
}

}  // namespace

bool truthy(const Value& value) noexcept {
  return std::visit(Overloaded{
                        [](const val::Empty&) { return true; },
                        [](const val::Obj&) { return true; },
                        [](const val::Bool& b) { return b.v; },
                        [](const val::Int& i) { return i.v != 0; },
                        [](const val::Float& f) { return f.v != 0.0; },
                        [](const val::Str& s) { return !s.v.empty(); },
                    },
                    value);
}

std::optional<int32_t> as_int(const Value& value) noexcept {
  if (auto* b = std::get_if<val::Bool>(&value)) return b->v ? 1 : 0;
  if (auto* i = std::get_if<val::Int>(&value)) return i->v;
  if (auto* f = std::get_if<val::Float>(&value)) {
    if (std::isnan(f->v)) return 0;
    const double t = std::trunc(f->v);
    if (t >= 2147483647.0) return INT32_MAX;
    if (t <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(t);
  }
  return std::nullopt;
}

std::string render_value(const Value& value) {
  return std::visit(Overloaded{
                        [](const val::Empty&) -> std::string { return "Empty"; },
                        [](const val::Bool& b) -> std::string { return b.v ? "Bool(true)" : "Bool(false)"; },
                        [](const val::Int& i) -> std::string { return "Int(" + std::to_string(i.v) + ")"; },
                        [](const val::Float& f) -> std::string { return "Float(" + number(f.v) + ")"; },
                        [](const val::Str& s) -> std::string { return "Str(" + quoted(s.v) + ")"; },
                        [](const val::Obj& o) -> std::string { return "Obj(" + std::to_string(o.v) + ")"; },
                    },
                    value);
}

std::string render_arg(const Arg& a) {
  return std::visit(Overloaded{
                        [](const arg::Int& i) -> std::string { return "Int(" + std::to_string(i.v) + ")"; },
                        [](const arg::Float& f) -> std::string { return "Float(" + number(f.v) + ")"; },
                        [](const arg::Bool& b) -> std::string { return b.v ? "Bool(true)" : "Bool(false)"; },
                        [](const arg::Str& s) -> std::string { return "Str(" + quoted(s.v) + ")"; },
                        [](const arg::Obj& o) -> std::string { return "Obj(" + std::to_string(o.v) + ")"; },
                        [](const arg::OutInt&) -> std::string { return "OutInt"; },
                        [](const arg::OutStr&) -> std::string { return "OutStr"; },
                    },
                    a);
}

bool member_allowed(std::string_view member) noexcept {
  for (auto m : kMembers) {
    if (m == member) return true;
  }
  return false;
}

bool action_allowed(std::string_view action) noexcept {
  for (auto a : kActions) {
    if (a == action) return true;
  }
  return false;
}

HwpResult<void> check_allowed(std::string_view member, const std::vector<Arg>& args) {
  if (!member_allowed(member)) {
    return hwp_error(HwpErrorKind::Unsupported, "허용되지 않은 한글 멤버 " + std::string(member));
  }
  if (member == "GetDefault" || member == "Execute" || member == "Run") {
    const arg::Str* name = args.empty() ? nullptr : std::get_if<arg::Str>(&args.front());
    if (!name || !action_allowed(name->v)) {
      const std::string shown = args.empty() ? "None" : "Some(" + render_arg(args.front()) + ")";
      return hwp_error(HwpErrorKind::Unsupported, "허용되지 않은 한글 동작 " + shown);
    }
  }
  return {};
}

std::u16string utf8_to_utf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    size_t n = decode_utf8(utf8, i, c);
    if (n == 0) {
      c = 0xFFFD;
      n = 1;
    }
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace lumaro
