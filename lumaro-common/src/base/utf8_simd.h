// The vector path behind is_valid_utf8, and the portable check it must
// agree with byte for byte. Pure functions, any thread.
#pragma once

#include <string_view>

namespace lumaro {

// True when this build and CPU run the vector check (x86 with SSSE3);
// decided once per process.
bool utf8_simd_available() noexcept;

// Same answer as is_valid_utf8_scalar for every input; that check itself
// where utf8_simd_available() is false.
bool is_valid_utf8_simd(std::string_view bytes) noexcept;

// The byte-at-a-time check: the reference and the fallback.
bool is_valid_utf8_scalar(std::string_view bytes) noexcept;

}  // namespace lumaro
