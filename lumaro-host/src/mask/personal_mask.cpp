#include "mask/personal_mask.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace lumaro {
namespace {

constexpr std::array<std::string_view, kPersonalKindCount> kNames = {
    "주민등록번호", "외국인등록번호", "전화번호", "카드번호", "계좌번호", "이메일", "여권번호", "운전면허번호", "사업자등록번호",
};

// Words that make a run of digits on the same line an account number.
constexpr std::string_view kBankWords[] = {
    "은행", "계좌", "입금", "예금", "송금", "이체", "농협", "신협", "수협", "새마을금고", "우체국", "뱅크",
};

// Two-digit area codes are only Seoul's; the rest are three digits.
constexpr std::string_view kAreaCodes[] = {
    "031", "032", "033", "041", "042", "043", "044", "051", "052",
    "053", "054", "055", "061", "062", "063", "064", "070",
};

constexpr size_t kMaxGroups = 8;
constexpr size_t kMaxGroupDigits = 16;

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
bool is_upper(char c) noexcept { return c >= 'A' && c <= 'Z'; }
bool is_alnum(char c) noexcept { return is_digit(c) || is_upper(c) || (c >= 'a' && c <= 'z'); }
int digit(char c) noexcept { return c - '0'; }
bool all_digits(std::string_view s) noexcept {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// A run of digit groups joined by single separators ("010-1234-5678").
struct Token {
  std::array<std::string_view, kMaxGroups> groups{};
  std::array<char, kMaxGroups> seps{};  // seps[i] follows groups[i]; 0 after the last
  size_t count = 0;
  std::array<size_t, kMaxGroups> ends{};  // byte offset in the text just after groups[i]
  bool cut = false;                       // more groups followed than were kept
  bool long_run = false;                  // a group longer than any identifier
};

// Groups of digits from `at` (a digit) to at most `limit`.
Token read_token(std::string_view text, size_t at, size_t limit) {
  Token t;
  size_t i = at;
  while (true) {
    const size_t begin = i;
    while (i < limit && is_digit(text[i])) ++i;
    if (i - begin > kMaxGroupDigits) t.long_run = true;
    t.groups[t.count] = text.substr(begin, i - begin);
    t.ends[t.count] = i;
    t.seps[t.count] = 0;
    ++t.count;
    const bool more = i + 1 < limit && (text[i] == '-' || text[i] == ' ' || text[i] == '.') && is_digit(text[i + 1]);
    if (!more) break;
    if (t.count == kMaxGroups) {
      t.cut = true;
      break;
    }
    t.seps[t.count - 1] = text[i];
    ++i;
  }
  return t;
}

bool same_seps(const Token& t, size_t k, std::initializer_list<char> allowed) {
  if (k < 2) return true;
  const char first = t.seps[0];
  bool ok = false;
  for (char c : allowed) ok = ok || c == first;
  if (!ok) return false;
  for (size_t i = 1; i + 1 < k; ++i) {
    if (t.seps[i] != first) return false;
  }
  return true;
}

bool lengths(const Token& t, size_t k, std::initializer_list<size_t> lens) {
  if (lens.size() != k) return false;
  size_t i = 0;
  for (size_t len : lens) {
    if (t.groups[i++].size() != len) return false;
  }
  return true;
}

// The digits of the first k groups, without an allocation.
class Joined {
 public:
  Joined(const Token& t, size_t k) {
    for (size_t i = 0; i < k; ++i) {
      t.groups[i].copy(buf_.data() + n_, t.groups[i].size());
      n_ += t.groups[i].size();
    }
  }
  operator std::string_view() const noexcept { return {buf_.data(), n_}; }

 private:
  std::array<char, kMaxGroups * kMaxGroupDigits> buf_{};
  size_t n_ = 0;
};

bool real_date(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// A 13-digit registration number: a real birth date and a sex/century digit
// of 1-8. The old check digit is not required: numbers issued since
// October 2020 have none.
std::optional<PersonalKind> registration_kind(std::string_view d) {
  if (d.size() != 13 || !all_digits(d)) return std::nullopt;
  const int g = digit(d[6]);
  if (g < 1 || g > 8) return std::nullopt;
  const int century = (g == 1 || g == 2 || g == 5 || g == 6) ? 1900 : 2000;
  const int year = century + digit(d[0]) * 10 + digit(d[1]);
  if (!real_date(year, digit(d[2]) * 10 + digit(d[3]), digit(d[4]) * 10 + digit(d[5]))) return std::nullopt;
  return g <= 4 ? PersonalKind::resident : PersonalKind::foreigner;
}

bool luhn(std::string_view d) {
  int sum = 0;
  bool twice = false;
  for (size_t i = d.size(); i-- > 0;) {
    int v = digit(d[i]);
    if (twice) v = v * 2 > 9 ? v * 2 - 9 : v * 2;
    sum += v;
    twice = !twice;
  }
  return sum % 10 == 0;
}

bool business_check(std::string_view d) {
  static constexpr int kWeights[] = {1, 3, 7, 1, 3, 7, 1, 3, 5};
  int sum = 0;
  for (size_t i = 0; i < 9; ++i) sum += digit(d[i]) * kWeights[i];
  sum += digit(d[8]) * 5 / 10;
  return (10 - sum % 10) % 10 == digit(d[9]);
}

bool mobile_prefix(std::string_view g) {
  return g.size() == 3 && g[0] == '0' && g[1] == '1' && std::string_view("016789").find(g[2]) != std::string_view::npos;
}

bool phone_shape(const Token& t, size_t k) {
  const std::string_view first = t.groups[0];
  if (k == 1) {
    // Unbroken only for mobiles, the spelling people actually use.
    if (first.size() < 10 || first.size() > 11 || !mobile_prefix(first.substr(0, 3))) return false;
    return first.substr(0, 3) != "010" || first.size() == 11;
  }
  if (k != 3 || !same_seps(t, k, {'-', ' ', '.'})) return false;
  const size_t middle = t.groups[1].size();
  if (t.groups[2].size() != 4 || middle < 3 || middle > 4) return false;
  if (mobile_prefix(first)) return first != "010" || middle == 4;
  if (first == "02") return true;
  for (std::string_view code : kAreaCodes) {
    if (first == code) return true;
  }
  return false;
}

bool card_shape(const Token& t, size_t k) {
  const Joined joined(t, k);
  const std::string_view d = joined;
  if (k == 1) {
    if (d.size() != 15 && d.size() != 16) return false;
  } else if (!same_seps(t, k, {'-', ' '}) || !(lengths(t, k, {4, 4, 4, 4}) || lengths(t, k, {4, 6, 5}))) {
    return false;
  }
  // Issuers' numbers start with 3 to 6, domestic-only cards with 9.
  if (std::string_view("34569").find(d[0]) == std::string_view::npos) return false;
  return luhn(d);
}

bool account_shape(const Token& t, size_t k) {
  if (k > 1 && !same_seps(t, k, {'-'})) return false;
  size_t total = 0;
  for (size_t i = 0; i < k; ++i) {
    if (k > 1 && t.groups[i].size() < 2) return false;
    total += t.groups[i].size();
  }
  if (k > 4) return false;
  return total >= 10 && total <= 14;
}

// `bank_line` is asked last: looking for the words costs more than the shapes.
template <typename BankLine>
std::optional<PersonalKind> number_kind(const Token& t, size_t k, BankLine&& bank_line) {
  if (k == 1 || (k == 2 && t.seps[0] == '-' && lengths(t, k, {6, 7}))) {
    if (auto kind = registration_kind(Joined(t, k))) return kind;
  }
  if (k == 3 && same_seps(t, k, {'-'}) && lengths(t, k, {3, 2, 5}) && business_check(Joined(t, k))) {
    return PersonalKind::business;
  }
  if (k == 4 && same_seps(t, k, {'-'}) && lengths(t, k, {2, 2, 6, 2})) {
    const int region = digit(t.groups[0][0]) * 10 + digit(t.groups[0][1]);
    if (region >= 11 && region <= 28) return PersonalKind::license;
  }
  if (card_shape(t, k)) return PersonalKind::card;
  if (phone_shape(t, k)) return PersonalKind::phone;
  if (account_shape(t, k) && bank_line()) return PersonalKind::account;
  return std::nullopt;
}

// Whether the line around a position holds a bank word; each line is looked
// at once as the scan moves forward.
class BankLines {
 public:
  explicit BankLines(std::string_view text) : text_(text) {}
  bool at(size_t pos) {
    if (!known_ || pos < begin_ || pos > end_) {
      const size_t nl = pos == 0 ? std::string_view::npos : text_.rfind('\n', pos - 1);
      begin_ = nl == std::string_view::npos ? 0 : nl + 1;
      end_ = text_.find('\n', pos);
      if (end_ == std::string_view::npos) end_ = text_.size();
      const std::string_view line = text_.substr(begin_, end_ - begin_);
      bank_ = false;
      for (std::string_view word : kBankWords) bank_ = bank_ || line.find(word) != std::string_view::npos;
      known_ = true;
    }
    return bank_;
  }

 private:
  std::string_view text_;
  size_t begin_ = 0, end_ = 0;
  bool bank_ = false;
  bool known_ = false;
};

// Whether a number may start at `at`: not glued to letters, digits or the
// joints of codes and amounts ("행정안전부-1234", "1,234,567").
bool clean_start(std::string_view text, size_t at) {
  if (at == 0) return true;
  const char before = text[at - 1];
  return !is_alnum(before) && std::string_view("-_/.,+@").find(before) == std::string_view::npos;
}

bool clean_end(std::string_view text, size_t end) {
  if (end >= text.size()) return true;
  const char after = text[end];
  if (is_alnum(after) || after == '@' || after == '_') return false;
  if ((after == ',' || after == '-' || after == '.' || after == '/') && end + 1 < text.size() && is_digit(text[end + 1])) {
    return false;
  }
  return true;
}

// "+82 10-1234-5678": the country code stands for the leading 0.
std::optional<size_t> international_phone(std::string_view text, size_t at, size_t limit) {
  if (text.substr(at, 3) != "+82" || !clean_start(text, at)) return std::nullopt;
  size_t i = at + 3;
  if (i < limit && (text[i] == ' ' || text[i] == '-')) ++i;
  if (i >= limit || !is_digit(text[i])) return std::nullopt;
  Token t = read_token(text, i, limit);
  if (t.long_run) return std::nullopt;
  std::string first(t.groups[0]);
  if (first.empty() || first[0] != '0') first.insert(first.begin(), '0');
  t.groups[0] = first;
  for (size_t k = t.count; k >= 1; --k) {
    if (k < t.count || t.cut) {
      if (t.seps[k - 1] != ' ') continue;
    }
    if (phone_shape(t, k) && clean_end(text, t.ends[k - 1])) return t.ends[k - 1];
  }
  return std::nullopt;
}

std::optional<size_t> passport_end(std::string_view text, size_t at, size_t limit) {
  if (std::string_view("MSROD").find(text[at]) == std::string_view::npos) return std::nullopt;
  if (at > 0 && (is_alnum(text[at - 1]) || std::string_view("-_/.@").find(text[at - 1]) != std::string_view::npos)) {
    return std::nullopt;
  }
  const std::string_view rest = text.substr(at + 1, std::min(limit, text.size()) - at - 1);
  size_t len = 0;
  if (rest.size() >= 8 && all_digits(rest.substr(0, 8))) {
    len = 9;
  } else if (rest.size() >= 8 && all_digits(rest.substr(0, 3)) && is_upper(rest[3]) && all_digits(rest.substr(4, 4))) {
    len = 9;
  } else {
    return std::nullopt;
  }
  return clean_end(text, at + len) ? std::optional<size_t>(at + len) : std::nullopt;
}

bool local_char(char c) { return is_alnum(c) || std::string_view("._%+-").find(c) != std::string_view::npos; }
bool domain_char(char c) { return is_alnum(c) || c == '-' || c == '.'; }

// The e-mail address around the '@' at `at`, if it is one.
std::optional<PersonalMatch> email_at(std::string_view text, size_t at) {
  size_t begin = at;
  while (begin > 0 && local_char(text[begin - 1])) --begin;
  while (begin < at && text[begin] == '.') ++begin;
  if (begin == at) return std::nullopt;
  size_t end = at + 1;
  while (end < text.size() && domain_char(text[end])) ++end;
  while (end > at + 1 && (text[end - 1] == '.' || text[end - 1] == '-')) --end;
  const std::string_view domain = text.substr(at + 1, end - at - 1);
  const size_t dot = domain.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || domain.find("..") != std::string_view::npos) return std::nullopt;
  const std::string_view tld = domain.substr(dot + 1);
  if (tld.size() < 2) return std::nullopt;
  for (char c : tld) {
    if (is_digit(c) || c == '-') return std::nullopt;
  }
  return PersonalMatch{begin, end, PersonalKind::email};
}

// Numbers and passport numbers in [from, to).
void scan_segment(std::string_view text, size_t from, size_t to, BankLines& banks, std::vector<PersonalMatch>& out) {
  size_t i = from;
  while (i < to) {
    const char c = text[i];
    if (c == '+') {
      if (auto end = international_phone(text, i, to)) {
        out.push_back({i, *end, PersonalKind::phone});
        i = *end;
        continue;
      }
      ++i;
      continue;
    }
    if (is_upper(c)) {
      if (auto end = passport_end(text, i, to)) {
        out.push_back({i, *end, PersonalKind::passport});
        i = *end;
        continue;
      }
      ++i;
      continue;
    }
    if (!is_digit(c) || !clean_start(text, i)) {
      ++i;
      continue;
    }
    const Token t = read_token(text, i, to);
    std::optional<PersonalMatch> found;
    if (!t.long_run) {
      // The longest prefix of groups that makes an identifier; a shorter one
      // only where a space, not a joint, separates it from what follows.
      for (size_t k = t.count; k >= 1 && !found; --k) {
        if ((k < t.count || t.cut) && t.seps[k - 1] != ' ') continue;
        if (!clean_end(text, t.ends[k - 1])) continue;
        if (auto kind = number_kind(t, k, [&] { return banks.at(i); })) found = PersonalMatch{i, t.ends[k - 1], *kind};
      }
    }
    if (found) {
      out.push_back(*found);
      i = found->end;
    } else {
      // Past the first group; the next start must be clean again.
      i += t.groups[0].size();
    }
  }
}

std::string placeholder(PersonalKind kind, size_t number) {
  std::string s = "[";
  s += kNames[static_cast<size_t>(kind)];
  if (number > 0) s += std::to_string(number);
  s += ']';
  return s;
}

// Whether `s` (from a '[') is a whole placeholder: its kind and number and
// its length; or could still become one when more text follows.
struct PlaceholderParse {
  enum { no, partial, whole } state = no;
  PersonalKind kind = PersonalKind::phone;
  size_t number = 0;
  size_t length = 0;
};

PlaceholderParse parse_placeholder(std::string_view s) {
  PlaceholderParse p;
  const std::string_view r = s.substr(1);
  for (size_t k = 0; k < kPersonalKindCount; ++k) {
    const std::string_view name = kNames[k];
    if (r.size() <= name.size()) {
      if (name.substr(0, r.size()) == r) p.state = PlaceholderParse::partial;
      continue;
    }
    if (r.substr(0, name.size()) != name) continue;
    size_t i = name.size();
    size_t number = 0;
    while (i < r.size() && is_digit(r[i]) && i - name.size() < 4) number = number * 10 + digit(r[i++]);
    const size_t digits = i - name.size();
    if (i == r.size()) {
      // Waiting for more digits or the closing bracket.
      if (digits > 0 && r[name.size()] == '0') return PlaceholderParse{};
      p.state = PlaceholderParse::partial;
      return p;
    }
    if (digits == 0 || r[i] != ']' || r[name.size()] == '0') return PlaceholderParse{};
    return PlaceholderParse{PlaceholderParse::whole, static_cast<PersonalKind>(k), number, 1 + i + 1};
  }
  return p;
}

// Restores `text`; with `hold`, a tail that may still become a placeholder
// goes into `held` instead.
void restore_into(const MaskTable& table, std::string_view text, bool hold, std::string& out, std::string& held) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('[', i);
    if (open == std::string_view::npos) break;
    out.append(text, i, open - i);
    const PlaceholderParse p = parse_placeholder(text.substr(open));
    if (p.state == PlaceholderParse::whole) {
      if (const std::string* original = table.original(p.kind, p.number)) {
        out += *original;
      } else {
        out.append(text, open, p.length);
      }
      i = open + p.length;
    } else if (p.state == PlaceholderParse::partial && hold) {
      held.assign(text.substr(open));
      return;
    } else {
      out += '[';
      i = open + 1;
    }
  }
  if (i < text.size()) out.append(text, i);
}

}  // namespace

std::string_view personal_kind_name(PersonalKind kind) noexcept { return kNames[static_cast<size_t>(kind)]; }

size_t MaskCounts::total() const noexcept {
  size_t n = 0;
  for (size_t v : by_kind) n += v;
  return n;
}

void MaskCounts::add(const MaskCounts& other) noexcept {
  for (size_t k = 0; k < kPersonalKindCount; ++k) by_kind[k] += other.by_kind[k];
}

std::vector<PersonalMatch> find_personal(std::string_view text) {
  std::vector<PersonalMatch> out;
  BankLines banks(text);
  size_t from = 0;
  for (size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    if (at < from) continue;
    auto email = email_at(text, at);
    if (!email || email->begin < from) continue;
    scan_segment(text, from, email->begin, banks, out);
    out.push_back(*email);
    from = email->end;
    at = email->end - 1;
  }
  scan_segment(text, from, text.size(), banks, out);
  return out;
}

const std::string* MaskTable::original(PersonalKind kind, size_t number) const {
  const auto& list = values_[static_cast<size_t>(kind)];
  if (number == 0 || number > list.size()) return nullptr;
  return &list[number - 1];
}

std::string PersonalMasker::mask(std::string_view text, MaskCounts& counts) {
  const std::vector<PersonalMatch> matches = find_personal(text);
  if (matches.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size() + matches.size() * 8);
  size_t i = 0;
  for (const PersonalMatch& m : matches) {
    out.append(text, i, m.begin - i);
    const std::string_view value = text.substr(m.begin, m.end - m.begin);
    if (auto it = issued_.find(value); it != issued_.end()) {
      out += it->second;
    } else if (count_ < kMaxMaskedValues) {
      auto& list = values_[static_cast<size_t>(m.kind)];
      list.emplace_back(value);
      ++count_;
      const std::string name = placeholder(m.kind, list.size());
      issued_.emplace(std::string(value), name);
      out += name;
    } else {
      out += placeholder(m.kind, 0);
    }
    ++counts.by_kind[static_cast<size_t>(m.kind)];
    i = m.end;
  }
  out.append(text, i);
  return out;
}

std::string mask_log_counts(const MaskCounts& counts) {
  std::string s;
  for (size_t k = 0; k < kPersonalKindCount; ++k) {
    if (counts.by_kind[k] == 0) continue;
    if (!s.empty()) s += ", ";
    s += kNames[k];
    s += ' ';
    s += std::to_string(counts.by_kind[k]);
  }
  return s;
}

std::string mask_note(const MaskCounts& counts) {
  const size_t total = counts.total();
  if (total == 0) return {};
  return "개인정보 " + std::to_string(total) + "건 가리고 보냄 (" + mask_log_counts(counts) + ")";
}

std::string StreamRestorer::push(std::string_view piece) {
  std::string text = std::move(held_);
  held_.clear();
  text += piece;
  std::string out;
  restore_into(table_, text, true, out, held_);
  return out;
}

std::string StreamRestorer::flush() { return std::exchange(held_, {}); }

std::string restore_placeholders(const MaskTable& table, std::string_view text) {
  std::string out, held;
  restore_into(table, text, false, out, held);
  return out;
}

}  // namespace lumaro
