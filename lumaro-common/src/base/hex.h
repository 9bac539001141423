// Lower-case hexadecimal with a 0x prefix ("0x1a2b", "0x0"): how handles and
// window ids appear in log lines.
#pragma once

#include <cstdint>
#include <string>

namespace lumaro {

std::string hex_text(uint64_t value);

}  // namespace lumaro
