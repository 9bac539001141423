// Receive-side framing of the pipe: LF-terminated lines.
//
// Each line is decoded as UTF-8 with invalid sequences replaced, loses one
// trailing CR, and is dropped when blank or longer than kMaxLineBytes. An
// unterminated rest longer than kMaxLineBytes is discarded, and so is the
// rest of that line up to its LF, so a peer that never sends LF cannot grow
// the buffer without bound, and no piece of an overlong line passes for a
// line of its own. One splitter per connection end; not thread-safe.
//
// Lines are handed out as views: a line that arrives whole inside one read
// and is valid UTF-8 (nearly every line) is a view into the caller's bytes,
// with nothing copied; only the rest of a line waiting for its LF is kept,
// and only a line with invalid bytes is rewritten.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

inline constexpr size_t kMaxLineBytes = 0x80000;  // 524288
inline constexpr size_t kReadBufferBytes = 16384;

class LineSplitter {
 public:
  // Appends `bytes` and calls on_line(std::string_view) for every line they
  // complete, in order. A view is valid only during its call.
  template <typename OnLine>
  void feed(std::string_view bytes, OnLine&& on_line);

  // The same, returning copies of the lines.
  std::vector<std::string> feed(std::string_view bytes);

  // Bytes held back while waiting for the rest of a line.
  size_t pending_bytes() const noexcept { return pending_.size(); }

 private:
  // Turns `raw` (a line without its LF) into the line to hand out: itself
  // without the CR, or a rewritten copy kept in `fixed`; false when the line
  // is dropped. `valid`: the bytes are known to be valid UTF-8.
  static bool clean_line(std::string_view& raw, bool valid, std::string& fixed);
  static bool valid_utf8(std::string_view bytes) noexcept;

  std::string pending_;
  bool discarding_ = false;  // inside an overlong line, until its LF
};

template <typename OnLine>
void LineSplitter::feed(std::string_view bytes, OnLine&& on_line) {
  const auto emit = [&](std::string_view raw, bool valid) {
    std::string fixed;  // stays empty unless the line has bad bytes
    if (clean_line(raw, valid, fixed)) on_line(raw);
  };
  if (bytes.empty()) return;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  if (discarding_) {
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', bytes.size()));
    if (!lf) return;
    discarding_ = false;
    p = lf + 1;
  }
  if (!pending_.empty()) {
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!lf) {
      if (pending_.size() + static_cast<size_t>(end - p) > kMaxLineBytes) {
        pending_.clear();
        discarding_ = true;
      } else {
        pending_.append(p, static_cast<size_t>(end - p));
      }
      return;
    }
    // A line that cannot fit even without a CR is dropped without being
    // copied together (nothing makes a line shorter than its bytes).
    if (pending_.size() + static_cast<size_t>(lf - p) <= kMaxLineBytes + 1) {
      pending_.append(p, static_cast<size_t>(lf - p));
      emit(pending_, false);
    }
    pending_.clear();
    p = lf + 1;
  }
  // The complete lines that follow are checked as one stretch: bytes that
  // are valid UTF-8 together are valid line by line too (an LF never
  // continues a sequence), which spares a check per line.
  const char* last_lf = end;
  while (last_lf > p && last_lf[-1] != '\n') --last_lf;
  const bool all_valid = last_lf > p && valid_utf8(std::string_view(p, static_cast<size_t>(last_lf - p)));
  while (p < last_lf) {
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(last_lf - p)));
    emit(std::string_view(p, static_cast<size_t>(lf - p)), all_valid);
    p = lf + 1;
  }
  if (static_cast<size_t>(end - p) <= kMaxLineBytes) {
    pending_.assign(p, static_cast<size_t>(end - p));
  } else {
    discarding_ = true;
  }
}

}  // namespace lumaro
