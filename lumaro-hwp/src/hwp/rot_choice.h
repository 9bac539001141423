// Which Running Object Table entry is the automation object of one Hangul
// process: pure rules over the entries' display names. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hwp/hwp_error.h"

namespace lumaro {

constexpr size_t kMaxMonikers = 4096;

// Whether a display name is a Hangul automation entry at all.
bool is_hangul_entry(std::string_view display_name);

// The numbers (1 to 10 digits, fitting 32 bits) standing alone as runs of
// ASCII letters and digits in a name.
std::vector<uint32_t> number_tokens(std::string_view name);

// Index into `names` (display names of the Hangul entries, in enumeration
// order) of the entry that belongs to `pid`: the first naming the pid, or a
// lone entry naming no other process (no number of four or more digits).
HwpResult<size_t> choose_entry(const std::vector<std::string>& names, uint32_t pid);

}  // namespace lumaro
