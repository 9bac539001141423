#include "attach/attached_windows_win.h"

#include <algorithm>

#include "attach/global_box.h"

namespace lumaro::hook {
namespace {
GlobalBox<std::vector<HWND>> g_windows;
}

void add_attached_window(HWND window) {
  auto list = g_windows.lock();
  if (std::find(list->begin(), list->end(), window) == list->end()) list->push_back(window);
}

void remove_attached_window(HWND window) {
  std::erase(*g_windows.lock(), window);
}

std::vector<HWND> attached_windows_snapshot() {
  auto box = g_windows.lock();
  const std::vector<HWND>* list = box.existing();
  return list ? *list : std::vector<HWND>();
}

void release_attached_windows() {
  g_windows.release_if([](const std::vector<HWND>& list) { return list.empty(); });
}

}  // namespace lumaro::hook
