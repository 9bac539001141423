// Starting programs for tests and benchmarks: a fresh folder, a started
// process to wait on, ended with its owner.
// No test framework here, so benchmark programs can use it too.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "base/environment_win.h"
#include "base/unique_any_win.h"

namespace lumaro {

// A new empty folder under the temporary folder, named `prefix` + a counter.
inline std::wstring fresh_dir(const std::wstring& prefix = L"lumaro-e2e-") {
  wchar_t tmp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, tmp);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  std::wstring dir = std::wstring(tmp) + prefix + std::to_wstring(now.QuadPart);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

// A started process, ended (if it still runs) when its owner lets go of it:
// on destruction and when another is moved in. A test that fails half-way
// leaves no host, Notepad or stand-in behind for the next one.
struct TestProcess {
  TestProcess() = default;
  TestProcess(TestProcess&&) = default;
  TestProcess& operator=(TestProcess&& other) noexcept {
    if (this != &other) {
      kill();
      process = std::move(other.process);
      pid = std::exchange(other.pid, 0);
    }
    return *this;
  }
  ~TestProcess() { kill(); }

  // Ends the process now unless it has ended already.
  void kill() {
    if (process && !wait(0)) {
      TerminateProcess(process.get(), 9);
      wait(5000);
    }
  }

  UniqueHandle process;
  DWORD pid = 0;
  DWORD exit_code() const {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.get(), &code);
    return code;
  }
  bool wait(DWORD ms) const { return WaitForSingleObject(process.get(), ms) == WAIT_OBJECT_0; }
};

// Starts `"exe" args` with `environment` (a block from the product's
// environment_block) or ours when null. An empty process on failure;
// GetLastError tells why.
inline TestProcess start_process(const std::wstring& exe, const std::wstring& args,
                                 std::wstring* environment = nullptr) {
  std::wstring cmd = L"\"" + exe + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  TestProcess started;
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, environment ? CREATE_UNICODE_ENVIRONMENT : 0,
                      environment ? environment->data() : nullptr, nullptr, &si, &pi)) {
    return started;
  }
  CloseHandle(pi.hThread);
  started.process.reset(pi.hProcess);
  started.pid = pi.dwProcessId;
  return started;
}

}  // namespace lumaro
