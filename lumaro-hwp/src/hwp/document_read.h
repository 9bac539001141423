// Where a question's document context was read: the document's path then
// (none for a document never saved), whether the context was the selection,
// and, when the context was too long to send whole, how many characters of
// its beginning went with the question. An answer is applied only into a
// document it was read from, and never over text the question did not carry.
// A plain value; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace lumaro {

struct DocumentRead {
  DocumentRead(std::optional<std::string> path = std::nullopt, bool selection = false,
               std::optional<size_t> cut_after = std::nullopt)
      : path(std::move(path)), selection(selection), cut_after(cut_after) {}

  std::optional<std::string> path;
  bool selection = false;
  std::optional<size_t> cut_after;  // characters sent, when not all were
  bool operator==(const DocumentRead&) const = default;
};

}  // namespace lumaro
