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
// The controls lay out text on their own too (painting, typing, sizing,
// their destruction), so each of their messages runs inside a scope as well
// (panel/shaped_control_win.h). Inside a scope only the calling thread's own
// windows are called, so it never waits on another thread while held. Scopes
// nest on one thread.
#pragma once

namespace lumaro::hook {

class ShapingScope {
 public:
  ShapingScope() noexcept;
  ~ShapingScope();
  ShapingScope(const ShapingScope&) = delete;
  ShapingScope& operator=(const ShapingScope&) = delete;

  // Whether the calling thread is inside a scope (never, outside Wine).
  static bool held_by_this_thread() noexcept;

 private:
  bool held_;
};

// Gives up, for its lifetime, the scope the calling thread holds (at any
// depth) and takes it back at the same depth. The panel's window procedure
// runs under one: a control's message holds the scope while the control
// works, but what the panel does for the control's notifications (a command,
// a clicked link, a menu and its modal loop) may wait on other threads and
// must not keep every other GUI thread of the process out meanwhile.
class ShapingPause {
 public:
  ShapingPause() noexcept;
  ~ShapingPause();
  ShapingPause(const ShapingPause&) = delete;
  ShapingPause& operator=(const ShapingPause&) = delete;

 private:
  int depth_ = 0;  // the depth given up; 0: nothing was held
};

}  // namespace lumaro::hook
