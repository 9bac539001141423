// Where a question's document context was read: the document's path then
// (none for a document never saved), whether the context was the selection,
// when the context was too long to send whole, how many characters of its
// beginning went with the question, and a fingerprint of the text read (the
// selection or the paragraph at the caret, whole). An answer is applied only
// into a document it was read from, only while that text still stands where
// it was read, and never over text the question did not carry.
// A plain value; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace lumaro {

// FNV-1a over the exact bytes: kept instead of the text, which may be long.
constexpr uint64_t read_fingerprint(std::string_view text) noexcept {
  uint64_t h = 0xcbf29ce484222325ull;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return h;
}

struct DocumentRead {
  DocumentRead(std::optional<std::string> path = std::nullopt, bool selection = false,
               std::optional<size_t> cut_after = std::nullopt, std::optional<uint64_t> text = std::nullopt)
      : path(std::move(path)), selection(selection), cut_after(cut_after), text(text) {}

  std::optional<std::string> path;
  bool selection = false;
  std::optional<size_t> cut_after;  // characters sent, when not all were
  std::optional<uint64_t> text;     // read_fingerprint of the text read; none without context
  bool operator==(const DocumentRead&) const = default;
};

}  // namespace lumaro
