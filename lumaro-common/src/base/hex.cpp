#include "base/hex.h"

#include <cstdio>

namespace lumaro {

std::string hex_text(uint64_t value) {
  char buffer[2 + 16 + 1];
  std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
  return buffer;
}

}  // namespace lumaro
