// What the programs under test wrote to their logs: every process of ours
// writes <LOCALAPPDATA>\Lumaro\log\lumaro-<pid>.log.
#pragma once

#include <windows.h>

#include <string>

#include "base/file_win.h"

namespace lumaro::test {

// The log of process `pid` that ran with `local_app_data` as LOCALAPPDATA;
// empty while there is none.
inline std::string process_log(const std::wstring& local_app_data, DWORD pid) {
  return read_small_file(local_app_data + L"\\Lumaro\\log\\lumaro-" + std::to_wstring(pid) + L".log", 16u << 20)
      .value_or("");
}

// How often `part` occurs in `text`, occurrences not overlapping.
inline size_t count(const std::string& text, const std::string& part) {
  if (part.empty()) return 0;
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace lumaro::test
