// Finding the windows of test processes by what they are: one visitor for
// every kind of search, the test says what it looks for.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>
#include <string>

#include "base/deadline.h"

namespace lumaro::test {

using WindowTest = std::function<bool(HWND)>;

inline BOOL CALLBACK visit_until_found(HWND w, LPARAM param) {
  auto* search = reinterpret_cast<std::pair<const WindowTest*, HWND>*>(param);
  if (!(*search->first)(w)) return TRUE;
  search->second = w;
  return FALSE;
}

// The first top-level window that `wanted` takes, or null.
inline HWND find_window(const WindowTest& wanted) {
  std::pair<const WindowTest*, HWND> search{&wanted, nullptr};
  EnumWindows(&visit_until_found, reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// The same among the top-level windows of one thread.
inline HWND find_thread_window(DWORD thread, const WindowTest& wanted) {
  std::pair<const WindowTest*, HWND> search{&wanted, nullptr};
  EnumThreadWindows(thread, &visit_until_found, reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// The same among the descendants of `parent`.
inline HWND find_child_window(HWND parent, const WindowTest& wanted) {
  std::pair<const WindowTest*, HWND> search{&wanted, nullptr};
  EnumChildWindows(parent, &visit_until_found, reinterpret_cast<LPARAM>(&search));
  return search.second;
}

inline std::wstring class_of(HWND w) {
  wchar_t name[256] = {};
  const int n = GetClassNameW(w, name, 256);
  return std::wstring(name, n > 0 ? static_cast<size_t>(n) : 0);
}

inline DWORD process_of(HWND w) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  return pid;
}

// A visible top-level window of process `pid` (of class `class_name` when
// given), or null.
inline HWND visible_window(DWORD pid, const wchar_t* class_name = nullptr) {
  return find_window([&](HWND w) {
    return process_of(w) == pid && IsWindowVisible(w) && (!class_name || class_of(w) == class_name);
  });
}

// The top-level window of class `class_name` that `owner` owns (a panel, its
// icon), or null.
inline HWND owned_window(HWND owner, const wchar_t* class_name) {
  return find_window([&](HWND w) { return GetWindow(w, GW_OWNER) == owner && class_of(w) == class_name; });
}

// A test process's main window: its visible top-level window that no other
// window owns, once it has one; null after `wait_ms` without one.
// `class_name` (if given) must match too.
inline HWND main_window(DWORD pid, DWORD wait_ms, const wchar_t* class_name = nullptr) {
  HWND found = nullptr;
  (void)wait_until(Deadline::after(std::chrono::milliseconds(wait_ms)), [&] {
    found = find_window([&](HWND w) {
      return process_of(w) == pid && IsWindowVisible(w) && !GetWindow(w, GW_OWNER) &&
             (!class_name || class_of(w) == class_name);
    });
    return found != nullptr;
  });
  return found;
}

}  // namespace lumaro::test
