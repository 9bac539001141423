#include "base/utf8_simd.h"

#include <atomic>
#include <cstring>

// x86 only, and only where SSE2 is part of the build's baseline (x86-64,
// or 32-bit built with -msse2): i686 builds may run on CPUs without it.
// SSSE3 itself is checked at run time.
#if (defined(__x86_64__) || defined(__SSE2__)) && defined(__GNUC__)
#define LUMARO_UTF8_SSSE3 1
#include <immintrin.h>
#endif

namespace lumaro {

#if LUMARO_UTF8_SSSE3
namespace {

// Every error a two-byte window can show, one bit each. A byte pair
// (previous, current) is looked up by three nibbles: the previous byte's
// high and low nibble and the current byte's high nibble; a bit set in all
// three lookups is a fault, except kTwoConts, which must be set exactly
// where a third or fourth byte of a sequence is expected.
constexpr char kTooShort = 1 << 0;   // lead, then no continuation
constexpr char kTooLong = 1 << 1;    // ASCII, then a continuation
constexpr char kOverlong3 = 1 << 2;  // E0 80..9F
constexpr char kTooLarge = 1 << 3;   // F4 90..BF, F5..FF 90..BF
constexpr char kSurrogate = 1 << 4;  // ED A0..BF
constexpr char kOverlong2 = 1 << 5;  // C0..C1, then a continuation
constexpr char kOverlong4 = 1 << 6;  // F0 80..8F; shares its bit with F5..FF 80..8F
constexpr char kTwoConts = static_cast<char>(1 << 7);
constexpr char kAnyLow = kTooShort | kTooLong | kTwoConts;  // faults whatever the low nibble

__attribute__((target("ssse3"))) inline __m128i nibble_lookup(__m128i nibbles, __m128i table) {
  return _mm_shuffle_epi8(table, nibbles);
}

__attribute__((target("ssse3"))) inline __m128i high_nibbles(__m128i v) {
  return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
}

// Checks one 16-byte block given the block before it; returns non-zero
// lanes where a fault is.
__attribute__((target("ssse3"))) inline __m128i block_errors(__m128i input, __m128i prev_input) {
  const __m128i prev1 = _mm_alignr_epi8(input, prev_input, 15);
  // By the previous byte's high nibble: 0-7 ASCII, 8-B continuation, C-F lead.
  const __m128i by_prev_high = _mm_setr_epi8(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
                                             kTooLong, kTwoConts, kTwoConts, kTwoConts, kTwoConts,
                                             kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
                                             kTooShort | kTooLarge | kOverlong4);
  // By its low nibble: which lead it is (C0/C1, E0, ED, F0, F4, F5 and up).
  const __m128i by_prev_low = _mm_setr_epi8(
      kAnyLow | kOverlong3 | kOverlong2 | kOverlong4, kAnyLow | kOverlong2, kAnyLow, kAnyLow, kAnyLow | kTooLarge,
      kAnyLow | kTooLarge | kOverlong4, kAnyLow | kTooLarge | kOverlong4, kAnyLow | kTooLarge | kOverlong4,
      kAnyLow | kTooLarge | kOverlong4, kAnyLow | kTooLarge | kOverlong4, kAnyLow | kTooLarge | kOverlong4,
      kAnyLow | kTooLarge | kOverlong4, kAnyLow | kTooLarge | kOverlong4,
      kAnyLow | kTooLarge | kOverlong4 | kSurrogate, kAnyLow | kTooLarge | kOverlong4,
      kAnyLow | kTooLarge | kOverlong4);
  // By the current byte's high nibble: which continuation range it is in.
  constexpr char kCont = kTooLong | kTwoConts | kOverlong2;
  const __m128i by_cur_high = _mm_setr_epi8(
      kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
      kCont | kOverlong3 | kOverlong4, kCont | kOverlong3 | kTooLarge, kCont | kTooLarge | kSurrogate,
      kCont | kTooLarge | kSurrogate, kTooShort, kTooShort, kTooShort, kTooShort);
  const __m128i special = _mm_and_si128(
      _mm_and_si128(nibble_lookup(high_nibbles(prev1), by_prev_high),
                    nibble_lookup(_mm_and_si128(prev1, _mm_set1_epi8(0x0F)), by_prev_low)),
      nibble_lookup(high_nibbles(input), by_cur_high));
  // A third byte follows E0..FF two places back, a fourth F0..FF three back:
  // the saturating subtraction leaves the top bit set exactly there.
  const __m128i prev2 = _mm_alignr_epi8(input, prev_input, 14);
  const __m128i prev3 = _mm_alignr_epi8(input, prev_input, 13);
  const __m128i must_be_cont = _mm_and_si128(_mm_or_si128(_mm_subs_epu8(prev2, _mm_set1_epi8(0xE0 - 0x80)),
                                                          _mm_subs_epu8(prev3, _mm_set1_epi8(0xF0 - 0x80))),
                                             _mm_set1_epi8(kTwoConts));
  return _mm_xor_si128(must_be_cont, special);
}

// Non-zero when a block ends inside a sequence: its last byte a lead, the
// one before a lead of three or four bytes, or the third last of four.
__attribute__((target("ssse3"))) inline __m128i ends_incomplete(__m128i input) {
  const __m128i max_complete = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1),
                                             static_cast<char>(0xC0 - 1));
  return _mm_subs_epu8(input, max_complete);
}

struct Ssse3Check {
  __m128i error = _mm_setzero_si128();
  __m128i prev = _mm_setzero_si128();  // as if ASCII came before
  __m128i prev_incomplete = _mm_setzero_si128();

  __attribute__((target("ssse3"))) void step(__m128i input) {
    if (_mm_movemask_epi8(input) == 0) {
      // ASCII alone is valid; it only breaks a sequence the block before left open.
      error = _mm_or_si128(error, prev_incomplete);
      prev_incomplete = _mm_setzero_si128();
    } else {
      error = _mm_or_si128(error, block_errors(input, prev));
      prev_incomplete = ends_incomplete(input);
    }
    prev = input;
  }
};

__attribute__((target("ssse3"))) bool validate_ssse3(const char* p, size_t n) noexcept {
  Ssse3Check check;
  size_t i = 0;
  for (; n - i >= 16; i += 16) check.step(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
  // The rest, padded with NULs (ASCII): a sequence cut off by the end then
  // shows as one followed by ASCII. Runs even when nothing is left, to
  // catch a cut at the last full block.
  char tail[16] = {};
  if (n > i) std::memcpy(tail, p + i, n - i);
  check.step(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tail)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(check.error, _mm_setzero_si128())) == 0xFFFF;
}

}  // namespace

bool utf8_simd_available() noexcept {
  // An atomic with constant initialisation rather than a guarded static: the
  // panel DLL must not bring in the runtime's static guards (the statically
  // linked runtime makes a semaphore for them and never closes it). Racing
  // first callers each ask the CPU and store the same answer.
  enum : unsigned char { kUnknown, kAbsent, kPresent };
  static constinit std::atomic<unsigned char> known{kUnknown};
  unsigned char answer = known.load(std::memory_order_relaxed);
  if (answer == kUnknown) {
    __builtin_cpu_init();
    answer = __builtin_cpu_supports("ssse3") != 0 ? kPresent : kAbsent;
    known.store(answer, std::memory_order_relaxed);
  }
  return answer == kPresent;
}

bool is_valid_utf8_simd(std::string_view bytes) noexcept {
  if (!utf8_simd_available()) return is_valid_utf8_scalar(bytes);
  return validate_ssse3(bytes.data(), bytes.size());
}

#else

bool utf8_simd_available() noexcept { return false; }
bool is_valid_utf8_simd(std::string_view bytes) noexcept { return is_valid_utf8_scalar(bytes); }

#endif

}  // namespace lumaro
