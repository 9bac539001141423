#include "hwp/rot_choice.h"

#include <algorithm>

#include "base/ascii.h"

namespace lumaro {
namespace {

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool is_hangul_entry(std::string_view display_name) {
  const std::string lower = ascii_lower(display_name);
  return lower.find("hwpobject") != std::string::npos || lower.find("hwpframe") != std::string::npos;
}

std::vector<uint32_t> number_tokens(std::string_view name) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < name.size()) {
    if (!is_alnum(name[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < name.size() && is_alnum(name[j])) ++j;
    const std::string_view run = name.substr(i, j - i);
    if (run.size() <= 10 && std::all_of(run.begin(), run.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      uint64_t v = 0;
      for (char c : run) v = v * 10 + static_cast<uint64_t>(c - '0');
      if (v <= 0xFFFFFFFFu) out.push_back(static_cast<uint32_t>(v));
    }
    i = j;
  }
  return out;
}

HwpResult<size_t> choose_entry(const std::vector<std::string>& names, uint32_t pid) {
  if (names.empty()) return hwp_error(HwpErrorKind::NotFound, "ROT 에 한글 개체가 없음");
  for (size_t i = 0; i < names.size(); ++i) {
    const auto tokens = number_tokens(names[i]);
    if (std::find(tokens.begin(), tokens.end(), pid) != tokens.end()) return i;
  }
  if (names.size() == 1) {
    const auto tokens = number_tokens(names[0]);
    if (std::none_of(tokens.begin(), tokens.end(), [](uint32_t t) { return t >= 1000; })) return size_t{0};
  }
  return hwp_error(HwpErrorKind::NotFound, "ROT 에 pid " + std::to_string(pid) + " 의 한글 개체가 없음(후보 " +
                                               std::to_string(names.size()) + "개)");
}

}  // namespace lumaro
