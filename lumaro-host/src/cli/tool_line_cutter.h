// Cuts an AI tool's standard output into lines as it arrives, in whatever
// pieces the pipe gives.
//
// Each complete line (without its LF and one trailing CR) goes to the caller.
// The first line that is not UTF-8 ends the cutting for good: the tool's
// output is then no stream we can read, and the rest is dropped. A line that
// grows past the limit is dropped whole, head and tail. The unterminated rest
// still counts as a line when the output ends.
//
// Owner: the job's output thread; not thread-safe. The search for a line's
// end resumes where the last piece left off, so a long line costs time in
// proportion to its length, however many pieces it arrives in.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

class ToolLineCutter {
 public:
  using LineSink = std::function<void(std::string_view)>;

  explicit ToolLineCutter(size_t max_line_bytes) : max_line_bytes_(max_line_bytes) {}

  // Passes every line that `bytes` completes to `line`, in order. False once
  // the output is found not to be UTF-8 (then and for every later piece).
  bool feed(std::string_view bytes, const LineSink& line);

  // At the end of the output: the unterminated last line, if there is one and
  // it is readable.
  std::optional<std::string_view> rest() const;

 private:
  size_t max_line_bytes_;
  std::string pending_;
  size_t scanned_ = 0;     // pending_[0, scanned_) holds no LF
  bool skipping_ = false;  // inside a line that outgrew the limit
  bool broken_ = false;    // a line was not UTF-8
};

}  // namespace lumaro
