// Personal identifiers found in a question's text before it leaves the PC,
// and put back into the answer. Each distinct value gets a placeholder of
// its kind and number ("[주민등록번호1]") that stays the same for the panel's
// whole conversation, so follow-up questions refer to the same value.
//
// The rules lean towards precision: a number is masked only when its whole
// run of digits has one of the known shapes and passes the kind's own check
// (a real birth date, the card's Luhn sum, the business number's check
// digit; an account number only with a bank word on its line). Dates,
// amounts, document numbers and digits inside longer runs stay as they are.
//
// Pure code; not thread-safe (the engine guards each table with its own lock).
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

enum class PersonalKind {
  resident,   // 주민등록번호
  foreigner,  // 외국인등록번호
  phone,
  card,
  account,
  email,
  passport,
  license,    // 운전면허번호
  business,   // 사업자등록번호
};
inline constexpr size_t kPersonalKindCount = 9;

// The Korean name used in placeholders, notes and log lines.
std::string_view personal_kind_name(PersonalKind kind) noexcept;

// Distinct values one conversation numbers; beyond this a value is still
// masked, as "[kind]" without a number, and cannot be put back.
inline constexpr size_t kMaxMaskedValues = 1000;

// The longest placeholder in bytes: '[' + the longest name + 4 digits + ']'.
inline constexpr size_t kMaxPlaceholderBytes = 1 + 21 + 4 + 1;

// How many occurrences of each kind one call masked.
struct MaskCounts {
  std::array<size_t, kPersonalKindCount> by_kind{};
  size_t total() const noexcept;
  void add(const MaskCounts& other) noexcept;
};

// One identifier in a text: [begin, end) in bytes.
struct PersonalMatch {
  size_t begin = 0;
  size_t end = 0;
  PersonalKind kind = PersonalKind::phone;
};

// Every identifier in `text`, in order, never overlapping.
std::vector<PersonalMatch> find_personal(std::string_view text);

// The originals behind the placeholders issued so far, for putting them back.
class MaskTable {
 public:
  // The original of "[name N]" given as name and N; nothing when not issued.
  const std::string* original(PersonalKind kind, size_t number) const;
  size_t size() const noexcept { return count_; }

 protected:
  std::array<std::vector<std::string>, kPersonalKindCount> values_;  // number N at index N-1
  size_t count_ = 0;
};

// One conversation's placeholders.
class PersonalMasker : public MaskTable {
 public:
  // `text` with every identifier replaced; `counts` gets what was masked.
  std::string mask(std::string_view text, MaskCounts& counts);

 private:
  std::map<std::string, std::string, std::less<>> issued_;  // original -> placeholder
};

// The panel's line for a question that had something masked, e.g.
// "개인정보 3건 가리고 보냄 (주민등록번호 1, 전화번호 2)"; empty when nothing was.
std::string mask_note(const MaskCounts& counts);
// The same counts for the log: kinds and numbers, never values.
std::string mask_log_counts(const MaskCounts& counts);

// Puts originals back into an answer that arrives in pieces. A piece that
// ends inside what may still become a placeholder keeps that tail back (at
// most kMaxPlaceholderBytes) until the next piece or flush() decides it.
// Placeholders that were never issued are left as they are.
class StreamRestorer {
 public:
  explicit StreamRestorer(const MaskTable& table) : table_(table) {}
  std::string push(std::string_view piece);
  // Whether push(piece) would give the piece back unchanged.
  bool passes_through(std::string_view piece) const noexcept {
    return held_.empty() && piece.find('[') == std::string_view::npos;
  }
  // Whatever was held back, as it is.
  std::string flush();

 private:
  const MaskTable& table_;
  std::string held_;
};

// The whole text at once.
std::string restore_placeholders(const MaskTable& table, std::string_view text);

}  // namespace lumaro
