// Where a question's document context was read: the document's path then
// (none for a document never saved) and whether the context was the
// selection. An answer is applied only into a document it was read from.
// A plain value; any thread.
#pragma once

#include <optional>
#include <string>

namespace lumaro {

struct DocumentRead {
  std::optional<std::string> path;
  bool selection = false;
  bool operator==(const DocumentRead&) const = default;
};

}  // namespace lumaro
