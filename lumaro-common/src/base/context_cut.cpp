#include "base/context_cut.h"

#include "base/utf8.h"

namespace lumaro {
namespace {

constexpr char32_t kNotText = 0xFFFD;

bool is_digit_char(char32_t c) noexcept { return (c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19); }

bool is_identifier_char(char32_t c) noexcept {
  if (c < 0x80) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
           c == '@' || c == '_' || c == '+';
  }
  // Full-width digits, letters and the same joiners, as Korean input methods type them.
  return is_digit_char(c) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A) || c == 0xFF0B ||
         c == 0xFF0D || c == 0xFF0E || c == 0xFF20 || c == 0xFF3F;
}

char32_t char_at(std::string_view text, size_t i) noexcept {
  char32_t c = kNotText;
  if (i >= text.size() || decode_utf8(text, i, c) == 0) return kNotText;
  return c;
}

// Start of the character that ends at `end` (> 0).
size_t previous_start(std::string_view text, size_t end) noexcept {
  size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

// Whether the character boundary `i` (0 < i < size) lies inside one run of
// identifier characters.
bool inside_run(std::string_view text, size_t i) noexcept {
  const size_t before_start = previous_start(text, i);
  const char32_t before = char_at(text, before_start);
  const char32_t after = char_at(text, i);
  if (is_identifier_char(before) && is_identifier_char(after)) return true;
  // Digit groups joined by one space: phone, card and account numbers.
  if (is_digit_char(before) && after == ' ') return is_digit_char(char_at(text, i + 1));
  if (before == ' ' && is_digit_char(after)) {
    return before_start > 0 && is_digit_char(char_at(text, previous_start(text, before_start)));
  }
  return false;
}

}  // namespace

std::string_view identifier_safe_cut(std::string_view text, size_t max_bytes) noexcept {
  size_t end = utf8_prefix(text, max_bytes).size();
  if (end == text.size()) return text;
  while (end > 0 && inside_run(text, end)) end = previous_start(text, end);
  // Replacing what was sent must not leave half a line break behind.
  if (end > 0 && text[end - 1] == '\r' && text[end] == '\n') --end;
  return text.substr(0, end);
}

}  // namespace lumaro
