// Serialises the panel's text layout between the GUI threads of one process,
// under Wine only.
//
// Wine's text shaping (behind ExtTextOut, DrawText, the edit and rich edit
// controls) keeps one cache per font for the whole process and fills its
// tables on first use without a lock. Two GUI threads that lay out text in
// the same font at the same moment (several panels attaching at once, each
// drawing and filling its transcript) grow the same table together, and one
// of them writes into memory the other has just freed: the application's heap
// is corrupted and it dies later in the allocator. Windows' caches belong to
// their caller, so there the scope does nothing.
//
// Every place where the panel's own code makes text be laid out holds a
// ShapingScope: creating the panel and its controls, setting their fonts and
// sizes, painting the panel and the send button, and writing the transcript.
// Inside a scope only the calling thread's own windows are called, so it never
// waits on another thread while held. Scopes nest on one thread.
#pragma once

namespace lumaro::hook {

class ShapingScope {
 public:
  ShapingScope() noexcept;
  ~ShapingScope();
  ShapingScope(const ShapingScope&) = delete;
  ShapingScope& operator=(const ShapingScope&) = delete;

 private:
  bool held_;
};

}  // namespace lumaro::hook
