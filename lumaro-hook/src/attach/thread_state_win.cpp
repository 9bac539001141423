#include "attach/thread_state_win.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "attach/global_box.h"

namespace lumaro::hook {
namespace {

// What a thread record owns. Released when the record is dropped, after the
// lock: releasing calls into the system.
struct ThreadResources {
  UniqueHook key_hook;
};

// Only its own thread reads or writes a record's fields; the lock guards the
// list that holds the records.
struct ThreadRecord {
  DWORD thread_id = 0;
  int depth = 0;
  int panels = 0;
  std::vector<DeferredDetach> deferred;
  ThreadResources owned;
  CachedBackground background;

  // Owned resources alone do not keep a record: a thread without panels,
  // entries or deferred work needs none of them.
  bool idle() const { return depth == 0 && panels == 0 && deferred.empty(); }
};

using Records = std::vector<ThreadRecord*>;
GlobalBox<Records> g_records;

// The TLS slot that holds each thread's own record (null when it has none),
// so the entry points of every message find it without the list's lock.
// Allocated when the image is mapped and freed when it goes, so no slot
// outlives the DLL; without a slot every lookup goes through the list.
DWORD g_slot = TLS_OUT_OF_INDEXES;

ThreadRecord* cached_own() noexcept {
  return g_slot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<ThreadRecord*>(TlsGetValue(g_slot));
}

void cache_own(ThreadRecord* record) noexcept {
  if (g_slot != TLS_OUT_OF_INDEXES) TlsSetValue(g_slot, record);
}

// The calling thread's record, or null. Called under the lock.
ThreadRecord* find_own(Records& records) {
  if (ThreadRecord* r = cached_own()) return r;
  const DWORD me = GetCurrentThreadId();
  for (ThreadRecord* r : records) {
    if (r->thread_id == me) return r;
  }
  return nullptr;
}

// The calling thread's record, created when missing. Called under the lock.
ThreadRecord& own(Records& records) {
  if (ThreadRecord* r = find_own(records)) return *r;
  records.reserve(records.size() + 1);  // so that nothing can throw after the record exists
  auto* r = new ThreadRecord{GetCurrentThreadId(), 0, 0, {}, {}, {}};
  records.push_back(r);
  cache_own(r);
  return *r;
}

// Drops the calling thread's record if it has become idle, and hands back
// what it owned, for the caller to release once the lock is let go. Called
// under the lock at the end of every update that can leave a record idle.
// Not inlined: it is the same at every call site.
[[gnu::noinline]] ThreadResources drop_if_idle(Records& records) noexcept {
  ThreadRecord* r = find_own(records);
  if (!r || !r->idle()) return {};
  std::erase(records, r);
  cache_own(nullptr);
  ThreadResources owned = std::move(r->owned);
  delete r;
  return owned;
}

}  // namespace

void thread_state_image_mapped() noexcept { g_slot = TlsAlloc(); }

void thread_state_image_unmapping() noexcept {
  if (g_slot != TLS_OUT_OF_INDEXES) TlsFree(g_slot);
  g_slot = TLS_OUT_OF_INDEXES;
}

bool enter_entry() noexcept {
  // The common case, a thread with panels entering once more, takes no lock.
  if (ThreadRecord* r = cached_own()) {
    ++r->depth;
    return true;
  }
  try {
    ++own(*g_records.lock()).depth;
    return true;
  } catch (...) {
    return false;
  }
}

bool leave_entry() noexcept {
  ThreadRecord* cached = cached_own();
  if (cached && (cached->depth > 1 || cached->panels > 0) && cached->deferred.empty()) {
    // Stays busy after this entry and has nothing due: no lock either.
    --cached->depth;
    return false;
  }
  ThreadResources dropped;  // released after the lock
  try {
    auto records = g_records.lock();
    bool due = false;
    if (ThreadRecord* r = find_own(*records)) {
      due = r->depth <= 1 && !r->deferred.empty();
      if (r->depth > 0) --r->depth;
    }
    dropped = drop_if_idle(*records);
    return due;
  } catch (...) {
    // Not reached: the record, and so the list, exist since the matching
    // enter, so nothing is allocated here.
    return false;
  }
}

int entry_depth() noexcept {
  if (const ThreadRecord* r = cached_own()) return r->depth;
  auto box = g_records.lock();
  Records* records = box.existing();
  const ThreadRecord* r = records ? find_own(*records) : nullptr;
  return r ? r->depth : 0;
}

bool defer_detach(HWND window, std::string_view reason, PanelState* state) {
  auto records = g_records.lock();
  ThreadRecord& r = own(*records);
  const bool known = std::any_of(r.deferred.begin(), r.deferred.end(),
                                 [window](const DeferredDetach& d) { return d.window == window; });
  if (!known) r.deferred.push_back({window, reason, state});
  return !known;
}

std::optional<DeferredDetach> take_deferred_detach() {
  ThreadResources dropped;  // released after the lock
  auto records = g_records.lock();
  ThreadRecord* r = find_own(*records);
  if (!r || r->deferred.empty()) return std::nullopt;
  const DeferredDetach due = r->deferred.front();
  r->deferred.erase(r->deferred.begin());
  dropped = drop_if_idle(*records);
  return due;
}

void forget_deferred_detach(HWND window) {
  ThreadResources dropped;  // released after the lock
  auto records = g_records.lock();
  if (ThreadRecord* r = find_own(*records)) {
    std::erase_if(r->deferred, [window](const DeferredDetach& d) { return d.window == window; });
    dropped = drop_if_idle(*records);
  }
}

bool add_thread_panel() {
  auto records = g_records.lock();
  ThreadRecord& r = own(*records);
  ++r.panels;
  return !r.owned.key_hook;
}

void set_thread_key_hook(UniqueHook hook) {
  UniqueHook replaced;  // unhooked after the lock; none is expected
  auto records = g_records.lock();
  replaced = std::exchange(own(*records).owned.key_hook, std::move(hook));
}

UniqueHook remove_thread_panel() {
  ThreadResources dropped;  // released after the lock
  auto records = g_records.lock();
  UniqueHook done;
  if (ThreadRecord* r = find_own(*records)) {
    if (r->panels > 0) --r->panels;
    if (r->panels == 0) done = std::move(r->owned.key_hook);
    dropped = drop_if_idle(*records);
  }
  return done;
}

CachedBackground* thread_background() noexcept {
  if (ThreadRecord* r = cached_own()) return &r->background;
  auto box = g_records.lock();
  Records* records = box.existing();
  ThreadRecord* r = records ? find_own(*records) : nullptr;
  return r ? &r->background : nullptr;
}

void drop_thread_background() noexcept {
  if (CachedBackground* cached = thread_background()) *cached = CachedBackground{};
}

void release_thread_state() {
  g_records.release_if([](const Records& records) { return records.empty(); });
}

}  // namespace lumaro::hook
