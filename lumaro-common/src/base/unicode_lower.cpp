#include "base/unicode_lower.h"

#include <algorithm>
#include <cstdint>

#include "base/ascii.h"
#include "base/unicode_lower_table.h"
#include "base/utf8.h"

namespace lumaro {
namespace {

using unicode_lower::kLowerExpansionCount;
using unicode_lower::kLowerExpansions;
using unicode_lower::kLowerRunCount;
using unicode_lower::kLowerRuns;
using unicode_lower::LowerRun;


char32_t lower_single(char32_t c) noexcept {
  const LowerRun* end = kLowerRuns + kLowerRunCount;
  const LowerRun* run =
      std::upper_bound(kLowerRuns, end, c, [](char32_t v, const LowerRun& r) { return v < r.first; });
  if (run == kLowerRuns) return c;
  --run;
  const char32_t offset = c - run->first;
  if (offset % run->stride != 0 || offset / run->stride >= run->count) return c;
  return static_cast<char32_t>(static_cast<int64_t>(c) + run->delta);
}

}  // namespace

std::string to_lower_unicode(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const char ch = utf8[i];
    if (static_cast<uint8_t>(ch) < 0x80) {
      out += ascii_lower(ch);
      ++i;
      continue;
    }
    char32_t c = 0;
    const size_t n = decode_utf8(utf8, i, c);
    if (n == 0) {
      out += ch;
      ++i;
      continue;
    }
    i += n;
    const auto* expansion = std::find_if(kLowerExpansions, kLowerExpansions + kLowerExpansionCount,
                                         [c](const auto& e) { return e.code_point == c; });
    if (expansion != kLowerExpansions + kLowerExpansionCount) {
      out += expansion->utf8;
    } else {
      append_utf8(out, lower_single(c));
    }
  }
  return out;
}

}  // namespace lumaro
