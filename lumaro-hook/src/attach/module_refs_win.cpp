#include "attach/module_refs_win.h"

#include <windows.h>

#include "attach/attach_win.h"
#include "attach/attached_windows_win.h"
#include "attach/module_win.h"
#include "attach/thread_state_win.h"
#include "base/mutex.h"
#include "base/unique_any_win.h"
#include "log/log.h"
#include "panel/panel_classes_win.h"
#include "pipe/pipe_client_win.h"

namespace lumaro::hook {
namespace {

// Plain data behind an SRWLOCK: the attached count and whether the DLL holds
// its own reference. The window classes belong to the same life cycle and
// are torn down under the same lock.
Mutex g_refs_mutex;
size_t g_attached_count GUARDED_BY(g_refs_mutex) = 0;
bool g_ref_held GUARDED_BY(g_refs_mutex) = false;

constexpr DWORD kUnloadFirstPauseMs = 300;
constexpr DWORD kUnloadBusyPauseMs = 100;
constexpr int kUnloadBusyRounds = 100;
constexpr DWORD kUnloadLastPauseMs = 50;

// Logging allocates; out of memory on a thread of the DLL must not end the
// application, so the line is given up instead.
void log_quietly(const char* text) noexcept {
  try {
    log_line(text);
  } catch (...) {
  }
}

// Called by the unload thread. Everything that an attach would rebuild is
// decided under the module-reference lock, so an attach either comes before
// (and keeps it all) or after (and finds it all gone and rebuilds it).
void tear_down_if_unused() {
  PipeClient* client = nullptr;
  UniqueModule richedit;  // freed last, outside the lock
  {
    MutexLock lock(g_refs_mutex);
    if (g_attached_count != 0) return;
    client = take_pipe_client();
    richedit = unregister_panel_classes();
  }
  stop_pipe_client(client);
  // The stopped client may have queued events after the last detach dropped
  // its window's; they are freed here. Under the lock, and only while still
  // unused: an attach that came meanwhile runs a new client, and what it has
  // received (a fresh "state") must stay.
  MutexLock lock(g_refs_mutex);
  if (g_attached_count != 0) return;
  release_pipe_events();
  release_attached_windows();
  release_thread_state();
}

// When the unload thread has to keep the module after all, the reference it
// was handed goes back to the attach bookkeeping, so the next last release
// frees it. False when an attach took a reference of its own meanwhile: the
// thread's one is then surplus and must still be freed.
bool keep_module_reference() {
  MutexLock lock(g_refs_mutex);
  if (g_ref_held) return false;
  g_ref_held = true;
  return true;
}

// Owns the module reference that release_module_ref handed over. The module
// is freed by FreeLibraryAndExitThread, so no code of the DLL runs after it;
// the handle is therefore a plain one, never an owner object.
DWORD WINAPI unload_thread(void*) noexcept {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&unload_thread), &self)) {
    return 0;
  }
  Sleep(kUnloadFirstPauseMs);
  for (int round = 0; g_frames_in_progress.load() != 0; ++round) {
    if (round == kUnloadBusyRounds) {
      log_quietly("창 프로시저 실행 중, 모듈 유지");
      if (keep_module_reference()) return 0;
      FreeLibraryAndExitThread(self, 0);
    }
    Sleep(kUnloadBusyPauseMs);
  }
  Sleep(kUnloadLastPauseMs);
  try {
    tear_down_if_unused();
  } catch (...) {
    // Out of memory while tearing down: keep the module rather than unmap
    // it under a half-stopped client.
    if (keep_module_reference()) return 0;
    FreeLibraryAndExitThread(self, 0);
  }
  log_quietly("모듈 참조 놓음");
  FreeLibraryAndExitThread(self, 0);
}

}  // namespace

bool count_panel() noexcept {
  bool refused = false;
  bool took_ref = false;
  {
    MutexLock lock(g_refs_mutex);
    if (g_attached_count >= kMaxAttachedWindows) {
      refused = true;
    } else if (!g_ref_held) {
      // Kept until the unload thread frees it; see unload_thread.
      HMODULE self = nullptr;
      if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&lumaro_getmsg_proc),
                             &self)) {
        g_ref_held = true;
        took_ref = true;
      } else {
        refused = true;
      }
    }
    if (!refused) ++g_attached_count;
  }
  // Out of memory for the line only: the panel is counted all the same.
  if (took_ref) log_quietly("모듈 참조 잡음");
  return !refused;
}

void release_module_ref() {
  bool start_failed = false;
  {
    MutexLock lock(g_refs_mutex);
    if (g_attached_count > 0) --g_attached_count;
    if (g_attached_count == 0 && g_ref_held) {
      UniqueHandle thread(CreateThread(nullptr, 0, &unload_thread, nullptr, 0, nullptr));
      if (thread) {
        g_ref_held = false;
      } else {
        start_failed = true;
      }
    }
  }
  if (start_failed) log_quietly("내림 스레드 생성 실패, 모듈 유지");
}

}  // namespace lumaro::hook
