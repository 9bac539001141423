// The panel DLL in real processes: loading and unloading it many times,
// attaching it to Notepad and releasing it again, the way the host does, and
// its attach limit, deferred detaches and keyboard guard on the frames of
// lumaro-test-windows (LUMARO_TEST_WINDOWS), with this program playing the
// host (hook, attach message, query, detach message) and, for the pipe test,
// the host's pipe server. The modal-loop test drives the copy of the DLL
// built with its modal probe (LUMARO_TEST_HOOK_PROBE, panel/modal_probe.h).
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/deadline.h"
#include "base/text_win.h"
#include "base/unique_any_win.h"
#include "ipc/codec.h"
#include "ipc/line_splitter.h"
#include "ipc/pipe_name.h"
#include "ipc/window_handle_win.h"
#include "ipc/window_protocol.h"
#include "main_window_win.h"
#include "panel/conversation_view_win.h"
#include "panel/modal_probe_win.h"
#include "panel/panel_classes_win.h"
#include "panel/panel_controls_win.h"
#include "pipe/event_queue.h"
#include "process_log_win.h"
#include "remote_module_win.h"
#include "test_windows_app.h"

namespace lumaro {
namespace {

using namespace std::chrono_literals;
using hook::kIconClass;
using hook::kModalProbeKey;
using hook::kModalProbeMessageName;
using hook::kPanelClass;
using hook::kWindowEventCapacity;
using test::count;

// The panel's answer as a window procedure returns it.
constexpr LRESULT kAttached = static_cast<LRESULT>(kAttachedAnswer);
constexpr const wchar_t* kDllName = kHookLibraryName;

using HookProc = LRESULT(CALLBACK*)(int, WPARAM, LPARAM);

std::wstring env_path(const wchar_t* name) {
  wchar_t buffer[MAX_PATH * 2];
  const DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH * 2);
  return n > 0 && n < MAX_PATH * 2 ? std::wstring(buffer, n) : std::wstring();
}

std::wstring hook_path() { return env_path(L"LUMARO_TEST_HOOK"); }
std::wstring probe_hook_path() { return env_path(L"LUMARO_TEST_HOOK_PROBE"); }

UINT msg_attach() { return RegisterWindowMessageW(kAttachMessageName); }
UINT msg_detach() { return RegisterWindowMessageW(kDetachMessageName); }
UINT msg_query() { return RegisterWindowMessageW(kQueryMessageName); }

// The answer to the query, or -1 when the call failed or timed out.
LRESULT query(HWND window) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, msg_query(), 0, 0, SMTO_ABORTIFHUNG, 200, &answer)) return -1;
  return static_cast<LRESULT>(answer);
}

bool responsive(HWND window) {
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer) != 0;
}

// Whether the DLL is mapped in another process. Wine reads another process's
// module list without a lock: read while the target unloads a module, the
// list can lead it round in circles for good. So the list is read only while
// the DLL is settled in the target (before and right after an attach), and a
// test that waits for the DLL to leave watches the one image mapping where
// the list last placed it (TargetProcess::hook_mapped).
bool module_loaded_in(DWORD pid) {
  const std::optional<HMODULE> module = test::remote_module(pid, kDllName);
  return !module || *module;  // unknown counts as loaded
}

// True while `base` in `process` starts an image mapping of the DLL's file.
bool hook_image_at(HANDLE process, HMODULE base) {
  MEMORY_BASIC_INFORMATION info = {};
  if (VirtualQueryEx(process, base, &info, sizeof info) != sizeof info) return false;
  if (info.State != MEM_COMMIT || info.Type != MEM_IMAGE || info.AllocationBase != base) return false;
  wchar_t path[MAX_PATH * 2];
  const DWORD n = GetMappedFileNameW(process, base, path, MAX_PATH * 2);
  const std::wstring_view file(path, n);
  const std::wstring_view name = kDllName;
  return file.size() > name.size() && file[file.size() - name.size() - 1] == L'\\' &&
         _wcsicmp(path + (file.size() - name.size()), kDllName) == 0;
}

// A fresh per-user folder for this process and the children it starts, so
// each test reads only its own log files.
std::wstring fresh_data_root(const wchar_t* tag) {
  wchar_t tmp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, tmp);
  LARGE_INTEGER stamp;
  QueryPerformanceCounter(&stamp);
  const std::wstring dir = std::wstring(tmp) + L"lumaro-hook-" + tag + L"-" + std::to_wstring(stamp.QuadPart);
  CreateDirectoryW(dir.c_str(), nullptr);
  SetEnvironmentVariableW(L"LOCALAPPDATA", dir.c_str());
  return dir;
}

std::string read_hook_log(const std::wstring& root, DWORD pid) {
  const std::wstring path = root + L"\\Lumaro\\log\\lumaro-" + std::to_wstring(pid) + L".log";
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return {};
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}


bool running_on_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}


// Windows drops the reference its hook machinery took on the DLL in the
// target once the hook is removed; Wine's never does when its hook call is
// what mapped the DLL (it loads the hook's module and keeps it for good; a
// DLL already mapped is only borrowed for the call). Playing the host under
// Wine, the test drops that one reference itself, after the panel has taken
// its own, so the DLL's own release is what decides whether it leaves the
// process.
bool drop_wine_hook_reference(HANDLE process, DWORD pid) {
  if (!running_on_wine()) return true;
  HMODULE dll = test::remote_module(pid, kDllName).value_or(nullptr);
  HMODULE remote_kernel = test::remote_module(pid, L"kernel32.dll").value_or(nullptr);
  HMODULE local_kernel = GetModuleHandleW(L"kernel32.dll");
  if (!dll || !remote_kernel || !local_kernel) return false;
  const auto offset = reinterpret_cast<const char*>(GetProcAddress(local_kernel, "FreeLibrary")) -
                      reinterpret_cast<const char*>(local_kernel);
  auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(reinterpret_cast<char*>(remote_kernel) + offset));
  UniqueHandle thread(CreateRemoteThread(process, nullptr, 0, start, dll, 0, nullptr));
  if (!thread || WaitForSingleObject(thread.get(), 5000) != WAIT_OBJECT_0) return false;
  DWORD freed = 0;
  return GetExitCodeThread(thread.get(), &freed) && freed != 0;
}

// Handle and memory probes. Wine reports neither a handle count nor private
// bytes, so where the system answers 0 the probes measure for themselves:
// the value of a new handle (handles are handed out lowest-free-first, so a
// leaked handle pushes it up) and the committed private pages.
DWORD handle_probe(HANDLE process) {
  DWORD count = 0;
  if (GetProcessHandleCount(process, &count) && count != 0) return count;
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE remote = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), event.get(), process, &remote, 0, FALSE, DUPLICATE_SAME_ACCESS)) return 0;
  DuplicateHandle(process, remote, nullptr, nullptr, 0, FALSE, DUPLICATE_CLOSE_SOURCE);
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(remote) / 4);
}

size_t private_bytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters) &&
      counters.PrivateUsage != 0) {
    return counters.PrivateUsage;
  }
  size_t committed = 0;
  MEMORY_BASIC_INFORMATION info;
  for (const char* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;
       at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) committed += info.RegionSize;
  }
  return committed;
}

// ---- target processes -------------------------------------------------------

// A target application started by a test, ended if it still runs when the
// test is over. Its windows all live on one GUI thread.
class TargetProcess {
 public:
  TargetProcess() = default;
  TargetProcess(const TargetProcess&) = delete;
  TargetProcess& operator=(const TargetProcess&) = delete;
  ~TargetProcess() {
    if (process_) {
      TerminateProcess(process_.get(), 1);
      WaitForSingleObject(process_.get(), 5000);
    }
  }

  DWORD thread() const { return thread_; }
  DWORD pid() const { return pid_; }
  HANDLE process() const { return process_.get(); }

  // Reads the module list for where the DLL is mapped: only while it is
  // settled in this process (see module_loaded_in).
  bool note_hook_base() {
    hook_base_ = test::remote_module(pid_, kDllName).value_or(nullptr);
    return hook_base_ != nullptr;
  }
  // Whether the DLL is still mapped where it was last noted; safe to poll
  // while it unloads.
  bool hook_mapped() const { return hook_base_ && hook_image_at(process_.get(), hook_base_); }

 protected:
  bool launch(std::wstring command) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      return false;
    }
    process_.reset(pi.hProcess);
    CloseHandle(pi.hThread);
    pid_ = pi.dwProcessId;
    WaitForInputIdle(process_.get(), 10000);
    return true;
  }

  UniqueHandle process_;
  DWORD pid_ = 0;
  DWORD thread_ = 0;
  HMODULE hook_base_ = nullptr;
};

class Notepad : public TargetProcess {
 public:
  bool start() {
    if (!launch(L"notepad.exe")) return false;
    window_ = test::main_window(pid_, 10000, L"Notepad");
    if (!window_) return false;
    thread_ = GetWindowThreadProcessId(window_, nullptr);
    return true;
  }

  // Closes the way a user would; true when the process ended by itself.
  bool close() {
    if (!process_) return true;
    PostMessageW(window_, WM_CLOSE, 0, 0);
    const bool ended = WaitForSingleObject(process_.get(), 10000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process_.get(), 1);
    process_.reset();
    return ended;
  }

  HWND window() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// lumaro-test-windows with N frames and a stand-in panel (a window of the
// panel's class name with a child), whose frames answer the messages of
// test_windows_app.h.
class TestWindows : public TargetProcess {
 public:
  // `own_threads`: each frame on a GUI thread of its own, and no stand-in.
  bool start(int frames, const std::wstring& folder, bool own_threads = false) {
    wchar_t exe[MAX_PATH * 2];
    const DWORD n = GetEnvironmentVariableW(L"LUMARO_TEST_WINDOWS", exe, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2) return false;
    const std::wstring list = folder + L"\\windows.txt";
    const std::wstring mode = own_threads ? L" --threads " : L" --frames ";
    if (!launch(L"\"" + std::wstring(exe, n) + L"\"" + mode + std::to_wstring(frames) + L" \"" + list + L"\"")) {
      return false;
    }
    std::vector<HWND> windows;
    wait_until(Deadline::after(10s), [&] {
      windows = read_handles(list);
      return !windows.empty();
    });
    if (own_threads) {
      frames_ = std::move(windows);
      if (frames_.size() != static_cast<size_t>(frames)) return false;
      thread_ = GetWindowThreadProcessId(frames_.front(), nullptr);
      return true;
    }
    if (windows.size() != static_cast<size_t>(frames) + 2) return false;
    panel_like_child_ = windows.back();
    windows.pop_back();
    panel_like_ = windows.back();
    windows.pop_back();
    frames_ = std::move(windows);
    thread_ = GetWindowThreadProcessId(frames_.front(), nullptr);
    return true;
  }

  const std::vector<HWND>& frames() const { return frames_; }
  HWND panel_like() const { return panel_like_; }
  HWND panel_like_child() const { return panel_like_child_; }

 private:
  static std::vector<HWND> read_handles(const std::wstring& file) {
    UniqueFile f(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!f) return {};
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(f.get(), buffer, sizeof buffer - 1, &got, nullptr)) return {};
    buffer[got] = 0;
    std::vector<HWND> out;
    for (char* at = buffer; *at;) {
      char* end = nullptr;
      const unsigned long long value = std::strtoull(at, &end, 10);
      if (end == at) break;
      out.push_back(reinterpret_cast<HWND>(static_cast<uintptr_t>(value)));
      at = end + (*end == '\n' ? 1 : 0);
    }
    return out;
  }

  std::vector<HWND> frames_;
  HWND panel_like_ = nullptr;
  HWND panel_like_child_ = nullptr;
};

// Loads the DLL into this process (as the host does) to install its hook.
class HookLibrary {
 public:
  explicit HookLibrary(const std::wstring& path = hook_path()) : module_(LoadLibraryW(path.c_str())) {
    if (module_) proc_ = reinterpret_cast<HookProc>(reinterpret_cast<void*>(GetProcAddress(module_, kHookExportName)));
  }
  ~HookLibrary() {
    if (module_) FreeLibrary(module_);
  }
  HookLibrary(const HookLibrary&) = delete;
  HookLibrary& operator=(const HookLibrary&) = delete;
  bool valid() const { return module_ && proc_; }

  // Hook, attach messages (`posts` to each window, in order) and wake-up,
  // then waits for `done`; the hook is removed as soon as it has done its
  // work. Notes where the DLL is mapped in the target afterwards.
  bool attach(TargetProcess& target, const std::vector<HWND>& windows, const std::function<bool()>& done,
              int posts = 1) {
    const bool mapped_before = module_loaded_in(target.pid());
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, proc_, module_, target.thread());
    if (!hook) return false;
    for (HWND w : windows) {
      for (int i = 0; i < posts; ++i) PostMessageW(w, msg_attach(), 0, 0);
    }
    PostMessageW(windows.front(), WM_NULL, 0, 0);
    const bool ok = wait_until(Deadline::after(20s), done);
    UnhookWindowsHookEx(hook);
    if (!ok || !(mapped_before || drop_wine_hook_reference(target.process(), target.pid()))) return false;
    return target.note_hook_base();
  }

  // The DLL's message hook on one thread, for a test that posts the attach
  // messages itself; the caller unhooks it.
  HHOOK hook_thread(DWORD thread) const { return SetWindowsHookExW(WH_GETMESSAGE, proc_, module_, thread); }

  bool attach(Notepad& np, int posts = 1) {
    return attach(np, {np.window()}, [&] { return query(np.window()) == kAttached; }, posts);
  }

 private:
  HMODULE module_;
  HookProc proc_ = nullptr;
};

// ---- a stand-in for the host's pipe server --------------------------------------

class TestPipeServer {
 public:
  // Serves the session's pipe name as its only instance.
  bool create() {
    pipe_.reset(CreateNamedPipeW(pipe_name().c_str(),
                                 PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                 65536, 65536, 0, nullptr));
    event_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    splitter_ = LineSplitter();
    lines_.clear();
    return pipe_.valid() && event_.valid();
  }

  bool wait_for_client(DWORD timeout_ms) {
    OVERLAPPED ov = {};
    ov.hEvent = event_.get();
    if (ConnectNamedPipe(pipe_.get(), &ov)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED) return true;
    if (error != ERROR_IO_PENDING) return false;
    if (WaitForSingleObject(event_.get(), timeout_ms) != WAIT_OBJECT_0) CancelIoEx(pipe_.get(), &ov);
    DWORD ignored = 0;
    return GetOverlappedResult(pipe_.get(), &ov, &ignored, TRUE) != 0;
  }

  // Next complete line, or nothing after the time-out or a broken pipe.
  std::optional<std::string> read_line(DWORD timeout_ms) {
    const Deadline deadline = Deadline::after(std::chrono::milliseconds(timeout_ms));
    while (lines_.empty()) {
      OVERLAPPED ov = {};
      ov.hEvent = event_.get();
      char buffer[4096];
      DWORD got = 0;
      if (!ReadFile(pipe_.get(), buffer, sizeof buffer, nullptr, &ov) && GetLastError() != ERROR_IO_PENDING) {
        return std::nullopt;
      }
      const bool woke = WaitForSingleObject(event_.get(), deadline.left_ms()) == WAIT_OBJECT_0;
      if (!woke) CancelIoEx(pipe_.get(), &ov);
      const bool ok = GetOverlappedResult(pipe_.get(), &ov, &got, TRUE) != 0;
      if (ok && got > 0) {
        for (auto& line : splitter_.feed(std::string_view(buffer, got))) lines_.push_back(std::move(line));
      }
      if (!ok || !woke) break;
    }
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }

  // Writes all of `bytes`; false when the pipe broke.
  bool write(std::string_view bytes) {
    const UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED ov = {};
    ov.hEvent = done.get();
    if (!WriteFile(pipe_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &ov) &&
        GetLastError() != ERROR_IO_PENDING) {
      return false;
    }
    DWORD written = 0;
    return GetOverlappedResult(pipe_.get(), &ov, &written, TRUE) && written == bytes.size();
  }

  std::optional<Request> read_request(DWORD timeout_ms) {
    const auto line = read_line(timeout_ms);
    return line ? decode_request(*line) : std::nullopt;
  }

  void close() {
    if (pipe_) DisconnectNamedPipe(pipe_.get());
    pipe_.reset();
  }

 private:
  UniqueFile pipe_;
  UniqueHandle event_;
  LineSplitter splitter_;
  std::deque<std::string> lines_;
};

std::string process_image(HANDLE process) {
  wchar_t buffer[1024];
  DWORD size = 1024;
  if (!QueryFullProcessImageNameW(process, 0, buffer, &size)) return {};
  return to_utf8(std::wstring_view(buffer, size));
}

// ---- tests --------------------------------------------------------------------

TEST(HookDll, ExportsTheHookProcedureByItsPlainName) {
  ASSERT_FALSE(hook_path().empty()) << "LUMARO_TEST_HOOK is not set";
  HMODULE dll = LoadLibraryW(hook_path().c_str());
  ASSERT_NE(dll, nullptr) << GetLastError();
  EXPECT_NE(GetProcAddress(dll, kHookExportName), nullptr);
  FreeLibrary(dll);
  EXPECT_EQ(GetModuleHandleW(kDllName), nullptr);
}

// Loading and unloading must leave nothing behind: the host does it once per
// start, and every target process maps and unmaps the DLL over and over.
TEST(HookDll, TwoThousandLoadsLeaveNoTlsHandlesOrMemoryBehind) {
  const std::wstring path = hook_path();
  auto cycle = [&] {
    HMODULE dll = LoadLibraryW(path.c_str());
    if (!dll) return false;
    auto proc = reinterpret_cast<HookProc>(reinterpret_cast<void*>(GetProcAddress(dll, kHookExportName)));
    // Harmless messages through the hook: a plain one and an attach
    // message without a window, which must be ignored.
    MSG plain = {};
    plain.message = WM_NULL;
    proc(HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(&plain));
    MSG attach = {};
    attach.message = msg_attach();
    proc(HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(&attach));
    FreeLibrary(dll);
    return GetModuleHandleW(kDllName) == nullptr;
  };
  auto tls_probe = [] {
    const DWORD index = TlsAlloc();
    TlsFree(index);
    return index;
  };
  auto handles = [] { return handle_probe(GetCurrentProcess()); };

  for (int i = 0; i < 20; ++i) ASSERT_TRUE(cycle());  // warm-up: the loader's own caches
  const DWORD tls_before = tls_probe();
  const DWORD handles_before = handles();
  const SIZE_T memory_before = private_bytes();
  const uint64_t start = monotonic_ms();
  int unloaded = 0;
  for (int i = 0; i < 2000; ++i) unloaded += cycle() ? 1 : 0;
  const uint64_t took = monotonic_ms() - start;
  const DWORD tls_after = tls_probe();
  const DWORD handles_after = handles();
  const SIZE_T memory_after = private_bytes();

  std::printf("2000 cycles in %llu ms; TLS probe %lu -> %lu; handles %lu -> %lu; private bytes %zu -> %zu\n",
              static_cast<unsigned long long>(took), tls_before, tls_after, handles_before, handles_after, static_cast<size_t>(memory_before),
              static_cast<size_t>(memory_after));
  EXPECT_EQ(unloaded, 2000);
  EXPECT_EQ(tls_after, tls_before);
  EXPECT_LE(handles_after, handles_before + 2);
  EXPECT_LE(memory_after, memory_before + 512 * 1024);  // under 262 bytes a cycle
}

TEST(HookDll, TwentyAttachReleaseCyclesInOneNotepadUnloadEachTime) {
  const std::wstring root = fresh_data_root(L"cycles");
  HookLibrary library;
  ASSERT_TRUE(library.valid());
  Notepad np;
  ASSERT_TRUE(np.start());

  EXPECT_EQ(query(np.window()), 0) << "a window without a panel answers what the application answers";

  DWORD handles_after_first = 0;
  uint64_t slowest_unload = 0;
  uint64_t total_unload = 0;
  constexpr int kCycles = 20;
  for (int i = 0; i < kCycles; ++i) {
    SCOPED_TRACE("cycle " + std::to_string(i));
    // Every other cycle posts the attach message twice: the second one
    // must be ignored, or the single release below would not unload.
    ASSERT_TRUE(library.attach(np, i % 2 ? 2 : 1));
    ASSERT_TRUE(np.hook_mapped()) << "the panel keeps the DLL loaded after the host's unhook";

    ASSERT_TRUE(PostMessageW(np.window(), msg_detach(), 1, 0));
    const uint64_t released = monotonic_ms();
    ASSERT_TRUE(wait_until(Deadline::after(20s), [&] { return !np.hook_mapped(); }));
    const uint64_t latency = monotonic_ms() - released;
    slowest_unload = std::max(slowest_unload, latency);
    total_unload += latency;

    EXPECT_NE(query(np.window()), kAttached);
    EXPECT_TRUE(responsive(np.window()));
    if (i == 0) handles_after_first = handle_probe(np.process());
  }
  const DWORD handles_after_last = handle_probe(np.process());
  std::printf("%d cycles; unload after release: average %llu ms, slowest %llu ms; notepad handles %lu -> %lu\n",
              kCycles, static_cast<unsigned long long>(total_unload / kCycles),
              static_cast<unsigned long long>(slowest_unload), handles_after_first, handles_after_last);
  EXPECT_LE(handles_after_last, handles_after_first + 3);

  const std::string log = read_hook_log(root, np.pid());
  EXPECT_EQ(count(log, "모듈 참조 잡음"), static_cast<size_t>(kCycles));
  EXPECT_EQ(count(log, "모듈 참조 놓음"), static_cast<size_t>(kCycles));
  EXPECT_EQ(count(log, "(해제 명령)"), static_cast<size_t>(kCycles));

  EXPECT_TRUE(np.close()) << "Notepad must close normally after the releases";
}

TEST(HookDll, PipeClientAnnouncesAndReconnectsAfterTheHostReturns) {
  // Nobody may serve the session's pipe yet (no resident host running).
  {
    UniqueFile probe(CreateFileW(pipe_name().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
    ASSERT_FALSE(probe.valid()) << "another program serves the session pipe; stop the resident host first";
  }
  const std::wstring root = fresh_data_root(L"pipe");
  HookLibrary library;
  ASSERT_TRUE(library.valid());
  Notepad np;
  ASSERT_TRUE(np.start());
  ASSERT_TRUE(library.attach(np));
  const WindowId w = window_id(np.window());
  const std::string exe = process_image(np.process());
  wchar_t caption_buffer[512];
  const int caption_units = GetWindowTextW(np.window(), caption_buffer, 512);
  const std::string caption = to_utf8(std::wstring_view(caption_buffer, caption_units > 0 ? caption_units : 0));

  // Host absent: one log line for the whole absence, however many retries.
  ASSERT_TRUE(wait_until(Deadline::after(20s), [&] { return count(read_hook_log(root, np.pid()), "host 파이프 없음") == 1; }));
  Sleep(3200);  // two more retries at 1.5 s
  EXPECT_EQ(count(read_hook_log(root, np.pid()), "host 파이프 없음"), 1u);

  auto expect_handshake = [&](TestPipeServer& server) {
    const auto hello = server.read_request(3000);
    ASSERT_TRUE(hello && std::holds_alternative<HelloRequest>(*hello));
    const auto& h = std::get<HelloRequest>(*hello);
    EXPECT_EQ(h.pid, np.pid());
    EXPECT_EQ(h.bits, sizeof(void*) * 8);
    EXPECT_EQ(h.exe, exe);
    const auto open = server.read_request(3000);
    ASSERT_TRUE(open && std::holds_alternative<OpenRequest>(*open));
    EXPECT_EQ(std::get<OpenRequest>(*open).w, w);
    EXPECT_EQ(std::get<OpenRequest>(*open).title, caption);
  };

  TestPipeServer server;
  ASSERT_TRUE(server.create());
  uint64_t served = monotonic_ms();
  ASSERT_TRUE(server.wait_for_client(3000));
  const uint64_t first_connect = monotonic_ms() - served;
  expect_handshake(server);

  // The host goes away; the client notices, looks again after its pause,
  // finds nothing (a second "absent" line), and comes back when it returns.
  server.close();
  ASSERT_TRUE(wait_until(Deadline::after(20s), [&] { return count(read_hook_log(root, np.pid()), "host 파이프 없음") == 2; }));
  EXPECT_EQ(count(read_hook_log(root, np.pid()), "host 파이프 끊김"), 1u);
  ASSERT_TRUE(server.create());
  served = monotonic_ms();
  ASSERT_TRUE(server.wait_for_client(3000));
  const uint64_t reconnect = monotonic_ms() - served;
  expect_handshake(server);
  std::printf("connected %llu ms after the server appeared; reconnected %llu ms after it returned\n",
              static_cast<unsigned long long>(first_connect), static_cast<unsigned long long>(reconnect));
  EXPECT_LE(first_connect, 1800u);
  EXPECT_LE(reconnect, 1800u);

  // Release: "close" for the window, then the unload stops the client.
  ASSERT_TRUE(PostMessageW(np.window(), msg_detach(), 1, 0));
  const auto close = server.read_request(3000);
  ASSERT_TRUE(close && std::holds_alternative<CloseRequest>(*close));
  EXPECT_EQ(std::get<CloseRequest>(*close).w, w);
  EXPECT_TRUE(wait_until(Deadline::after(20s), [&] { return !np.hook_mapped(); }));
  EXPECT_FALSE(server.read_line(2000).has_value()) << "the client hung up as the DLL unloaded";
  server.close();

  const std::string log = read_hook_log(root, np.pid());
  EXPECT_EQ(count(log, "host 파이프 접속"), 2u);
  EXPECT_EQ(count(log, "host 파이프 없음"), 2u) << "no new attempt after the stop";
  EXPECT_EQ(count(log, "모듈 참조 놓음"), 1u);
  EXPECT_TRUE(responsive(np.window()));
  EXPECT_TRUE(np.close());
}

// ---- attach limit, deferred detaches, keyboard guard ---------------------------

// The frame's answer to one of the test program's own messages, or -1.
LRESULT ask(HWND frame, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(frame, message, wparam, lparam, SMTO_ABORTIFHUNG, 1000, &answer)) return -1;
  return static_cast<LRESULT>(answer);
}

// Returns once the program's loop has taken everything posted so far off its
// queue. Twice, because keys translated on the way post their characters
// behind the first marker.
bool drain(HWND frame) {
  for (int round = 0; round < 2; ++round) {
    const LRESULT seen = ask(frame, test::kMarkersSeen);
    if (seen < 0 || !PostMessageW(frame, test::kMarker, 0, 0)) return false;
    if (!wait_until(Deadline::after(20s), [&] { return ask(frame, test::kMarkersSeen) == seen + 1; })) return false;
  }
  return true;
}

TEST(HookLifecycle, SixtyFifthAttachIsRefusedUntilAPanelIsReleased) {
  const std::wstring root = fresh_data_root(L"limit");
  HookLibrary library;
  ASSERT_TRUE(library.valid());
  TestWindows app;
  ASSERT_TRUE(app.start(65, root));
  const std::vector<HWND>& f = app.frames();
  const HWND last = f.back();
  const std::string refused = "붙기 거절(상한 또는 참조 실패) hwnd=" + hex_window(last);
  auto log = [&] { return read_hook_log(root, app.pid()); };
  auto panels = [&] { return std::count_if(f.begin(), f.end(), [](HWND w) { return query(w) == kAttached; }); };

  // The attach messages are taken in order, so the refusal comes last.
  ASSERT_TRUE(library.attach(app, f, [&] { return count(log(), refused) == 1; })) << log();
  EXPECT_EQ(panels(), 64);
  EXPECT_NE(query(last), kAttached);

  ASSERT_TRUE(PostMessageW(f.front(), msg_detach(), 0, 0));
  ASSERT_TRUE(wait_until(Deadline::after(20s), [&] { return query(f.front()) != kAttached; }));
  ASSERT_TRUE(library.attach(app, {last}, [&] { return query(last) == kAttached; }));
  EXPECT_EQ(panels(), 64);
  EXPECT_EQ(count(log(), "붙기 거절"), 1u);

  for (HWND w : f) PostMessageW(w, msg_detach(), 0, 0);
  EXPECT_TRUE(wait_until(Deadline::after(20s), [&] { return !app.hook_mapped(); }));
  const std::string text = log();
  EXPECT_EQ(count(text, "(해제 명령)"), 65u);
  EXPECT_EQ(count(text, "모듈 참조 잡음"), 1u) << "one reference for the whole time any panel existed";
  EXPECT_EQ(count(text, "모듈 참조 놓음"), 1u);
}

// A release asked for while the frame's window procedure is running waits
// until the outermost call returns, then happens once; the module still
// leaves the process afterwards.
TEST(HookLifecycle, ReleaseInsideTheWindowProcedureWaitsForItToReturn) {
  struct Case {
    const char* name;
    UINT trigger;  // posted to the frame
    bool frame_survives;
    std::vector<std::string> lines;  // in order; {} stands for the frame
  };
  const std::vector<Case> cases = {
      {"the frame asks for its own release twice from a handler", test::kAskDetachTwice, true,
       {"해제 미룸 hwnd={} 깊이=2 (해제 명령) 기록=true", "해제 미룸 hwnd={} 깊이=2 (해제 명령) 기록=false",
        "해제 hwnd={} (해제 명령)"}},
      {"the user closes the frame", WM_CLOSE, false,
       {"해제 미룸 hwnd={} 깊이=2 (창 닫힘) 기록=true", "해제 hwnd={} (창 닫힘)"}},
      {"the application destroys the frame from its message loop", test::kDestroyFromLoop, false,
       {"해제 hwnd={} (창 닫힘)"}},
  };
  const std::wstring root = fresh_data_root(L"deferred");
  HookLibrary library;
  ASSERT_TRUE(library.valid());
  TestWindows app;
  ASSERT_TRUE(app.start(static_cast<int>(cases.size()) + 1, root));
  const HWND bystander = app.frames().back();

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const HWND frame = app.frames()[i];
    ASSERT_TRUE(library.attach(app, {frame}, [&] { return query(frame) == kAttached; }));
    ASSERT_TRUE(PostMessageW(frame, c.trigger, 0, 0));
    EXPECT_TRUE(wait_until(Deadline::after(20s), [&] { return !app.hook_mapped(); })) << "the module leaves afterwards";

    const std::string log = read_hook_log(root, app.pid());
    size_t at = 0;
    size_t deferred = 0;
    for (std::string line : c.lines) {
      line.replace(line.find("{}"), 2, hex_window(frame));
      deferred += line.starts_with("해제 미룸") ? 1 : 0;
      EXPECT_EQ(count(log, line), 1u) << line << "\n" << log;
      const size_t found = log.find(line, at);
      EXPECT_NE(found, std::string::npos) << "out of order: " << line;
      if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(count(log, "해제 미룸 hwnd=" + hex_window(frame) + " "), deferred);
    EXPECT_EQ(count(log, "해제 hwnd=" + hex_window(frame) + " "), 1u) << "released exactly once";

    EXPECT_EQ(IsWindow(frame) != FALSE, c.frame_survives);
    if (c.frame_survives) {
      EXPECT_EQ(query(frame), 0);
      EXPECT_GE(ask(frame, test::kMarkersSeen), 0) << "the frame's own procedure still answers";
    }
    EXPECT_TRUE(responsive(bystander));
  }
}

// While a panel exists on the thread, the keys of any window whose root has
// the panel's class go straight to that window and never reach the
// application's own loop (its accelerators and dialog navigation); system
// keys and keys of other windows still do. The guard goes with the last panel.
TEST(HookLifecycle, KeyGuardHidesPanelKeysFromTheApplicationWhilePanelsExist) {
  const std::wstring root = fresh_data_root(L"keys");
  HookLibrary library;
  ASSERT_TRUE(library.valid());
  TestWindows app;
  ASSERT_TRUE(app.start(2, root));
  const HWND first = app.frames()[0];
  const HWND second = app.frames()[1];

  struct Key {
    UINT message;
    WPARAM wparam;
    bool guarded;
  };
  const Key keys[] = {
      {WM_KEYDOWN, 'A', true},  {WM_KEYUP, 'A', true},     {WM_CHAR, 'a', true},
      {WM_DEADCHAR, '^', true}, {WM_SYSKEYDOWN, 'A', false}, {WM_SYSCHAR, 'a', false},
  };
  const HWND panel_windows[] = {app.panel_like(), app.panel_like_child()};

  auto release = [&](HWND frame) {
    ASSERT_TRUE(PostMessageW(frame, msg_detach(), 0, 0));
    ASSERT_TRUE(wait_until(Deadline::after(20s), [&] { return query(frame) != kAttached; }));
  };
  struct Step {
    const char* name;
    std::function<void()> act;
    bool guard;
  };
  const Step steps[] = {
      {"before any panel", [] {}, false},
      {"two panels on the thread",
       [&] {
         ASSERT_TRUE(library.attach(app, {first, second}, [&] {
           return query(first) == kAttached && query(second) == kAttached;
         }));
       },
       true},
      {"one of the two released", [&] { release(first); }, true},
      {"the last one released",
       [&] {
         release(second);
         ASSERT_TRUE(wait_until(Deadline::after(20s), [&] { return !app.hook_mapped(); }));
       },
       false},
  };

  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    if (HasFatalFailure()) return;
    // Counts are cumulative; each step looks at what its own keys added.
    auto loop_saw = [&](HWND w, UINT m) { return ask(first, test::kLoopSaw, m, reinterpret_cast<LPARAM>(w)); };
    auto proc_got = [&](HWND w, UINT m) { return ask(first, test::kProcGot, m, reinterpret_cast<LPARAM>(w)); };
    std::vector<std::pair<LRESULT, LRESULT>> before;
    for (HWND w : panel_windows) {
      for (const Key& k : keys) before.emplace_back(loop_saw(w, k.message), proc_got(w, k.message));
    }
    const LRESULT frame_before = loop_saw(second, WM_KEYDOWN);

    for (HWND w : panel_windows) {
      for (const Key& k : keys) PostMessageW(w, k.message, k.wparam, 1);
    }
    PostMessageW(second, WM_KEYDOWN, 'A', 1);
    ASSERT_TRUE(drain(first));

    size_t i = 0;
    for (HWND w : panel_windows) {
      for (const Key& k : keys) {
        SCOPED_TRACE("window " + hex_window(w) + " message " + std::to_string(k.message));
        const auto [saw, got] = before[i++];
        EXPECT_GT(proc_got(w, k.message), got) << "every key reaches its window";
        const bool hidden = step.guard && k.guarded;
        EXPECT_EQ(loop_saw(w, k.message) == saw, hidden);
      }
    }
    EXPECT_GT(loop_saw(second, WM_KEYDOWN), frame_before) << "keys of other windows are the application's";
  }
  EXPECT_TRUE(responsive(first));
  EXPECT_EQ(count(read_hook_log(root, app.pid()), "창 생성 실패"), 0u)
      << "the real panels were made beside the stand-in's class of the same name";
}


// A top-level window of `thread` with class `cls`, owned by `owner` (any
// owner when null), or null.
HWND thread_window(DWORD thread, const wchar_t* cls, HWND owner) {
  return test::find_thread_window(
      thread, [&](HWND w) { return test::class_of(w) == cls && (!owner || GetWindow(w, GW_OWNER) == owner); });
}

// The same on the target's (first) GUI thread.
HWND thread_window(const TargetProcess& target, const wchar_t* cls, HWND owner) {
  return thread_window(target.thread(), cls, owner);
}

// A release asked for while a window of the panel runs a modal loop (a menu,
// a confirmation box) waits until the procedure that entered the loop
// returns, then happens once: the loop's procedure may still use the panel
// when the loop ends. The probe copy of the DLL opens a message box on
// demand; the host's detach message arrives while it is open.
TEST(HookLifecycle, ReleaseInsideAModalLoopOfThePanelWaitsForItToEnd) {
  struct Case {
    const char* name;
    const wchar_t* window_class;  // the DLL's window that opens the box
    bool by_key;                  // a key the keyboard guard delivers, or the probe message
    int depth;                    // entries of the DLL in progress when the detach arrives
  };
  const Case cases[] = {
      {"the panel window's procedure", kPanelClass, false, 2},
      {"the caption icon's procedure", kIconClass, false, 2},
      {"a key the keyboard guard dispatches to the panel", kPanelClass, true, 3},
  };
  const std::wstring root = fresh_data_root(L"modal");
  HookLibrary library(probe_hook_path());
  ASSERT_TRUE(library.valid()) << "LUMARO_TEST_HOOK_PROBE is not set";
  TestWindows app;
  ASSERT_TRUE(app.start(static_cast<int>(std::size(cases)) + 1, root));
  const HWND bystander = app.frames().back();
  const UINT probe = RegisterWindowMessageW(kModalProbeMessageName);

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const HWND frame = app.frames()[i];
    const std::string deferred = "해제 미룸 hwnd=" + hex_window(frame) + " 깊이=" + std::to_string(c.depth) +
                                 " (해제 명령) 기록=true";
    const std::string released = "해제 hwnd=" + hex_window(frame) + " (해제 명령)";
    auto log = [&] { return read_hook_log(root, app.pid()); };

    ASSERT_TRUE(library.attach(app, {frame}, [&] { return query(frame) == kAttached; }));
    const HWND own = thread_window(app, c.window_class, frame);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(c.by_key ? PostMessageW(own, WM_KEYDOWN, kModalProbeKey, 1) : PostMessageW(own, probe, 0, 0));
    HWND box = nullptr;
    ASSERT_TRUE(wait_until(Deadline::after(20s), [&] { return (box = thread_window(app, L"#32770", nullptr)) != nullptr; }));

    EXPECT_EQ(ask(frame, msg_detach()), kAttached) << "the host's detach is answered inside the loop";
    EXPECT_EQ(count(log(), deferred), 1u) << log();
    EXPECT_EQ(count(log(), released), 0u) << "nothing is freed under the loop";
    EXPECT_EQ(query(frame), kAttached);
    EXPECT_TRUE(IsWindow(own));

    ASSERT_TRUE(PostMessageW(box, WM_COMMAND, IDOK, 0));
    EXPECT_TRUE(wait_until(Deadline::after(20s), [&] { return !app.hook_mapped(); }))
        << "the module leaves afterwards";
    const std::string text = log();
    EXPECT_EQ(count(text, released), 1u) << "released exactly once, once the loop has ended\n" << text;
    EXPECT_LT(text.find(deferred), text.find(released));
    EXPECT_FALSE(IsWindow(own));
    EXPECT_EQ(query(frame), 0);
    EXPECT_TRUE(responsive(frame));
    EXPECT_TRUE(responsive(bystander));
  }
}

// GUI threads that attach at the same moment each get their panel: the
// first to need the window classes registers them while the others wait,
// rather than going on to create windows of classes that do not exist yet.
TEST(HookLifecycle, GuiThreadsAttachingAtOnceEachGetTheirPanel) {
  constexpr int kThreads = 8;
  const std::wstring root = fresh_data_root(L"threads");
  HookLibrary library;
  ASSERT_TRUE(library.valid());
  TestWindows app;
  ASSERT_TRUE(app.start(kThreads, root, true));
  const std::vector<HWND>& f = app.frames();

  std::vector<HHOOK> hooks;
  for (HWND w : f) hooks.push_back(library.hook_thread(GetWindowThreadProcessId(w, nullptr)));
  for (HWND w : f) PostMessageW(w, msg_attach(), 0, 0);
  const bool all = wait_until(Deadline::after(10s), [&] {
    return std::all_of(f.begin(), f.end(), [](HWND w) { return query(w) == kAttached; });
  });
  for (HHOOK h : hooks) {
    if (h) UnhookWindowsHookEx(h);
  }
  ASSERT_EQ(std::count(hooks.begin(), hooks.end(), nullptr), 0);
  ASSERT_TRUE(all) << read_hook_log(root, app.pid());

  const std::string log = read_hook_log(root, app.pid());
  EXPECT_EQ(count(log, "붙음 hwnd="), static_cast<size_t>(kThreads)) << log;
  EXPECT_EQ(count(log, "창 생성 실패"), 0u) << log;
  for (HWND w : f) {
    const DWORD thread = GetWindowThreadProcessId(w, nullptr);
    EXPECT_NE(thread_window(thread, kPanelClass, w), nullptr) << hex_window(w);
    EXPECT_NE(thread_window(thread, kIconClass, w), nullptr) << hex_window(w);
  }
  for (HWND w : f) PostMessageW(w, msg_detach(), 0, 0);
  EXPECT_TRUE(wait_until(Deadline::after(20s), [&] {
    return std::none_of(f.begin(), f.end(), [](HWND w) { return query(w) == kAttached; });
  }));
}

// An attach that arrives while the unload thread waits out its first pause
// keeps the DLL in the process, working; releasing that panel unloads it.
TEST(HookLifecycle, AttachDuringTheUnloadPauseKeepsTheModuleUntilItsRelease) {
  const std::wstring root = fresh_data_root(L"reattach");
  HookLibrary library;
  ASSERT_TRUE(library.valid());
  TestWindows app;
  ASSERT_TRUE(app.start(2, root));
  const HWND first = app.frames()[0];
  const HWND second = app.frames()[1];
  auto log = [&] { return read_hook_log(root, app.pid()); };
  ASSERT_TRUE(library.attach(app, {first}, [&] { return query(first) == kAttached; }));

  // The thread takes both in order: the release starts the unload thread,
  // whose pause has barely begun when the attach comes.
  HHOOK hook = library.hook_thread(app.thread());
  ASSERT_NE(hook, nullptr);
  PostMessageW(first, msg_detach(), 0, 0);
  PostMessageW(second, msg_attach(), 0, 0);
  const bool attached = wait_until(Deadline::after(20s), [&] { return query(second) == kAttached; });
  UnhookWindowsHookEx(hook);
  ASSERT_TRUE(attached) << log();
  EXPECT_NE(query(first), kAttached);

  // Well past the unload thread's pauses: it has handed back its reference
  // and left everything in place.
  ASSERT_TRUE(wait_until(Deadline::after(20s), [&] { return count(log(), "모듈 참조 놓음") == 1; })) << log();
  Sleep(500);
  EXPECT_TRUE(app.hook_mapped());
  EXPECT_EQ(query(second), kAttached);
  ASSERT_EQ(ask(second, RegisterWindowMessageW(kToggleMessageName)), kAttached);
  EXPECT_EQ(count(log(), "열림=true hwnd=" + hex_window(second) + " "), 1u) << log();
  EXPECT_EQ(count(log(), "모듈 참조 잡음"), 2u) << log();

  ASSERT_TRUE(PostMessageW(second, msg_detach(), 0, 0));
  EXPECT_TRUE(wait_until(Deadline::after(20s), [&] { return !app.hook_mapped(); })) << log();
  EXPECT_EQ(count(log(), "모듈 참조 놓음"), 2u) << log();
  EXPECT_TRUE(responsive(first));
  EXPECT_TRUE(responsive(second));
}

// The texts of the text events the probe copy of the DLL saw `window` take,
// in order, from the hook log.
std::vector<std::string> taken_texts(const std::string& log, HWND window) {
  const std::string marker = "시험 이벤트 hwnd=" + hex_window(window) + " ";
  std::vector<std::string> texts;
  for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
    const size_t from = at + marker.size();
    const size_t end = log.find_first_of("\r\n", from);
    const std::string_view list(log.data() + from, (end == std::string::npos ? log.size() : end) - from);
    for (size_t start = 0; start <= list.size();) {
      const size_t comma = std::min(list.find(',', start), list.size());
      texts.emplace_back(list.substr(start, comma - start));
      start = comma + 1;
    }
  }
  return texts;
}

// While a target thread is blocked and an answer streams in, the window gets
// one notification, not one per event: the application's own posts keep
// working, and once the thread returns the panel takes the newest 4096
// events in order (the older ones made room).
TEST(HookPipe, TwentyThousandEventsForABlockedThreadPostOneNotification) {
  {
    UniqueFile probe(CreateFileW(pipe_name().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
    ASSERT_FALSE(probe.valid()) << "another program serves the session pipe; stop the resident host first";
  }
  constexpr int kEvents = 20000;
  // Long enough that all events are written while the thread is blocked,
  // also on a busy machine, where writing them can take several seconds.
  constexpr DWORD kBlockMs = 20000;
  const std::wstring root = fresh_data_root(L"flood");
  HookLibrary library(probe_hook_path());
  ASSERT_TRUE(library.valid()) << "LUMARO_TEST_HOOK_PROBE is not set";
  TestWindows app;
  ASSERT_TRUE(app.start(1, root));
  const HWND frame = app.frames()[0];
  TestPipeServer server;
  ASSERT_TRUE(server.create());
  ASSERT_TRUE(library.attach(app, {frame}, [&] { return query(frame) == kAttached; }));
  ASSERT_TRUE(server.wait_for_client(5000));
  const auto hello = server.read_request(3000);
  ASSERT_TRUE(hello && std::holds_alternative<HelloRequest>(*hello));
  const auto open = server.read_request(3000);
  ASSERT_TRUE(open && std::holds_alternative<OpenRequest>(*open));
  ASSERT_TRUE(drain(frame));
  const LRESULT seen_before = ask(frame, test::kPipeSeen);

  ASSERT_TRUE(PostMessageW(frame, test::kBlockThenPost, kBlockMs, 0));
  const uint64_t started = monotonic_ms();
  ASSERT_TRUE(wait_until(Deadline::after(20s), [&] {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, 50, &ignored) == 0;
  })) << "the thread blocks before the first event";
  const WindowId w = window_id(frame);
  std::string batch;
  for (int i = 0; i < kEvents; ++i) {
    batch += encode(Event(TextEvent{w, std::to_string(i), false}));
    batch += '\n';
    if (batch.size() > 32768 || i == kEvents - 1) {
      ASSERT_TRUE(server.write(batch));
      batch.clear();
    }
  }
  const uint64_t sent_ms = monotonic_ms() - started;
  std::printf("%d events written in %llu ms while the thread was blocked\n", kEvents,
              static_cast<unsigned long long>(sent_ms));
  ASSERT_LT(sent_ms + 1000, kBlockMs) << "the events must arrive while the thread is blocked";

  const std::string last = std::to_string(kEvents - 1);
  ASSERT_TRUE(wait_until(Deadline::after(std::chrono::milliseconds(kBlockMs + 5000)), [&] {
    const auto texts = taken_texts(read_hook_log(root, app.pid()), frame);
    return !texts.empty() && texts.back() == last;
  }));
  ASSERT_TRUE(drain(frame));
  const std::vector<std::string> texts = taken_texts(read_hook_log(root, app.pid()), frame);
  ASSERT_EQ(texts.size(), kWindowEventCapacity);
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(texts[i], std::to_string(kEvents - static_cast<int>(kWindowEventCapacity) + static_cast<int>(i)));
  }
  // The backlog was shown over several turns of the thread's message loop,
  // the first one a bounded share of it.
  const std::string log = read_hook_log(root, app.pid());
  const std::string marker = "시험 이벤트 hwnd=" + hex_window(frame) + " ";
  std::vector<size_t> turns;
  for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
    const size_t end = log.find_first_of("\r\n", at);
    const std::string_view line(log.data() + at, (end == std::string::npos ? log.size() : end) - at);
    turns.push_back(static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1);
  }
  ASSERT_GE(turns.size(), 2u);
  EXPECT_LE(turns.front(), hook::kEventsPerTurn);
  EXPECT_EQ(ask(frame, test::kPostFailures), 0) << "the application could post to itself";
  EXPECT_LE(ask(frame, test::kPipeSeen) - seen_before, 2) << "one notification while blocked, not one per event";

  ASSERT_TRUE(PostMessageW(frame, msg_detach(), 0, 0));
  EXPECT_TRUE(wait_until(Deadline::after(20s), [&] { return !app.hook_mapped(); }));
  server.close();
}

// Reads requests until one of kind T for window `w` comes, or nothing does.
template <typename T>
std::optional<T> next_request_of(TestPipeServer& server, WindowId w, DWORD timeout_ms) {
  const Deadline deadline = Deadline::after(std::chrono::milliseconds(timeout_ms));
  while (!deadline.passed()) {
    const auto request = server.read_request(static_cast<DWORD>(deadline.left_ms()));
    if (!request) return std::nullopt;
    if (const auto* r = std::get_if<T>(&*request); r && r->w == w) return *r;
  }
  return std::nullopt;
}

bool write_event(TestPipeServer& server, const Event& event) { return server.write(encode(event) + "\n"); }

bool no_session_pipe() {
  UniqueFile probe(CreateFileW(pipe_name().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                               nullptr));
  return !probe.valid();
}

// The rest of an answer arrives for a panel already released; attached
// again while the DLL is still loaded (a second panel holds it), the window
// takes its new events, and none of the released panel's.
TEST(HookPipe, APanelAttachedAgainAfterLateEventsForItsReleaseTakesEvents) {
  ASSERT_TRUE(no_session_pipe()) << "another program serves the session pipe; stop the resident host first";
  const std::wstring root = fresh_data_root(L"again");
  HookLibrary library(probe_hook_path());
  ASSERT_TRUE(library.valid()) << "LUMARO_TEST_HOOK_PROBE is not set";
  TestWindows app;
  ASSERT_TRUE(app.start(2, root));
  const HWND first = app.frames()[0];
  const HWND second = app.frames()[1];
  const WindowId w1 = window_id(first);
  const WindowId w2 = window_id(second);
  auto log = [&] { return read_hook_log(root, app.pid()); };
  auto took = [&](HWND window, const std::string& text) {
    const auto texts = taken_texts(log(), window);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  TestPipeServer server;
  ASSERT_TRUE(server.create());
  ASSERT_TRUE(library.attach(app, {first, second},
                             [&] { return query(first) == kAttached && query(second) == kAttached; }));
  ASSERT_TRUE(server.wait_for_client(5000));
  ASSERT_TRUE(next_request_of<OpenRequest>(server, w2, 3000)) << log();

  ASSERT_TRUE(write_event(server, TextEvent{w1, "early", true}));
  ASSERT_TRUE(wait_until(Deadline::after(20s), [&] { return took(first, "early"); })) << log();
  ASSERT_TRUE(PostMessageW(first, msg_detach(), 0, 0));
  ASSERT_TRUE(next_request_of<CloseRequest>(server, w1, 3000)) << log();
  // Routed in order: once the second panel has its event, the released
  // window has had its notification, which no panel took.
  ASSERT_TRUE(write_event(server, TextEvent{w1, "late", false}));
  ASSERT_TRUE(write_event(server, TextEvent{w2, "marker", true}));
  ASSERT_TRUE(wait_until(Deadline::after(20s), [&] { return took(second, "marker"); })) << log();

  ASSERT_TRUE(library.attach(app, {first}, [&] { return query(first) == kAttached; }));
  ASSERT_TRUE(next_request_of<OpenRequest>(server, w1, 3000)) << log();
  ASSERT_TRUE(write_event(server, TextEvent{w1, "fresh", true}));
  EXPECT_TRUE(wait_until(Deadline::after(20s), [&] { return took(first, "fresh"); })) << log();
  EXPECT_EQ(taken_texts(log(), first), (std::vector<std::string>{"early", "fresh"})) << log();

  for (HWND w : app.frames()) PostMessageW(w, msg_detach(), 0, 0);
  EXPECT_TRUE(wait_until(Deadline::after(20s), [&] { return !app.hook_mapped(); }));
  server.close();
}

// A frame of lumaro-test-windows with the probe DLL's panel, served by the
// test: the panel has asked a first question, and the next one is typed in.
// Enter goes to the panel as its input box hands it on ("Lumaro.Ui.v1" 1).
class HookPipeQuestion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(no_session_pipe()) << "another program serves the session pipe; stop the resident host first";
    root_ = fresh_data_root(L"question");
    ASSERT_TRUE(library_.valid()) << "LUMARO_TEST_HOOK_PROBE is not set";
    ASSERT_TRUE(app_.start(1, root_));
    frame_ = app_.frames()[0];
    w_ = window_id(frame_);
    ASSERT_TRUE(server_.create());
    ASSERT_TRUE(library_.attach(app_, {frame_}, [&] { return query(frame_) == kAttached; }));
    ASSERT_TRUE(server_.wait_for_client(5000));
    ASSERT_TRUE(next_request_of<OpenRequest>(server_, w_, 3000)) << log();
    panel_ = thread_window(app_, kPanelClass, frame_);
    ASSERT_NE(panel_, nullptr);
    input_ = GetDlgItem(panel_, hook::kInputBoxId);
    ASSERT_NE(input_, nullptr);

    type(L"첫 질문");
    ASSERT_TRUE(press_enter());
    const auto first = next_request_of<SendRequest>(server_, w_, 3000);
    ASSERT_TRUE(first) << log();
    ASSERT_EQ(first->text, "첫 질문");
    type(L"둘째 질문");
  }

  void TearDown() override {
    if (frame_) PostMessageW(frame_, msg_detach(), 0, 0);
    EXPECT_TRUE(wait_until(Deadline::after(20s), [&] { return !app_.hook_mapped(); }));
    server_.close();
  }

  std::string log() const { return read_hook_log(root_, app_.pid()); }
  void type(const wchar_t* text) { SendMessageW(input_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }
  bool press_enter() { return PostMessageW(panel_, RegisterWindowMessageW(kUiMessageName), 1, 0); }

  // Blocks the frame's thread for `ms`; true once it is blocked.
  bool block(DWORD ms) {
    if (!PostMessageW(frame_, test::kBlockThenPost, ms, 0)) return false;
    return wait_until(Deadline::after(20s), [&] {
      DWORD_PTR ignored = 0;
      return SendMessageTimeoutW(frame_, WM_NULL, 0, 0, SMTO_NORMAL, 50, &ignored) == 0;
    });
  }

  // What Enter sent after the first question: "send" with the typed text,
  // or "stop" (empty).
  std::string after_enter() {
    const Deadline deadline = Deadline::after(20s);
    while (!deadline.passed()) {
      const auto request = server_.read_request(static_cast<DWORD>(deadline.left_ms()));
      if (!request) break;
      if (const auto* send = std::get_if<SendRequest>(&*request)) return "send " + send->text;
      if (std::holds_alternative<StopRequest>(*request)) return "stop";
    }
    return "nothing";
  }

  std::wstring root_;
  HookLibrary library_{probe_hook_path()};
  TestWindows app_;
  HWND frame_ = nullptr;
  WindowId w_ = 0;
  HWND panel_ = nullptr;
  HWND input_ = nullptr;
  TestPipeServer server_;
};

// The host went away and came back while the application's thread was busy:
// the question of the old connection can no longer end, so Enter sends the
// next question, not a "stop" nobody answers.
TEST_F(HookPipeQuestion, AConnectionReplacedWhileTheThreadWasBusyEndsTheQuestion) {
  constexpr DWORD kBlockMs = 6000;
  const uint64_t started = monotonic_ms();
  ASSERT_TRUE(block(kBlockMs));
  server_.close();
  ASSERT_TRUE(server_.create());
  ASSERT_TRUE(server_.wait_for_client(4000));
  ASSERT_TRUE(next_request_of<OpenRequest>(server_, w_, 3000));
  ASSERT_TRUE(press_enter());
  ASSERT_LT(monotonic_ms() - started + 500, kBlockMs) << "the host must be back before the thread runs again";
  EXPECT_EQ(after_enter(), "send 둘째 질문") << log();
}

// The host's "done" arrived behind a backlog the panel shows over several
// turns: Enter in between shows the rest of the answer, then sends the next
// question after it.
TEST_F(HookPipeQuestion, EnterWhileABacklogIsShownAfterTheHostsDoneSendsTheQuestion) {
  // Far more than one turn's share; lines as answers have them, so that
  // Wine's rich edit lays out short paragraphs.
  constexpr int kEvents = 1000;
  constexpr DWORD kBlockMs = 4000;
  const uint64_t started = monotonic_ms();
  ASSERT_TRUE(block(kBlockMs));
  std::string batch;
  for (int i = 0; i < kEvents; ++i) {
    batch += encode(Event(TextEvent{w_, std::to_string(i) + (i % 10 == 9 ? "\n" : " "), false})) + "\n";
  }
  batch += encode(Event(DoneEvent{w_, ""})) + "\n";
  ASSERT_TRUE(server_.write(batch));
  ASSERT_TRUE(press_enter());
  ASSERT_LT(monotonic_ms() - started + 1000, kBlockMs) << "the answer must arrive while the thread is blocked";
  EXPECT_EQ(after_enter(), "send 둘째 질문") << log();

  // The whole answer was shown, and the question after it.
  const HWND transcript = GetDlgItem(panel_, hook::kTranscriptId);
  std::wstring shown(static_cast<size_t>(SendMessageW(transcript, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  shown.resize(static_cast<size_t>(
      SendMessageW(transcript, WM_GETTEXT, shown.size(), reinterpret_cast<LPARAM>(shown.data()))));
  const size_t answer_end = shown.rfind(std::to_wstring(kEvents - 1));
  const size_t question = shown.find(L" 둘째 질문 ");
  ASSERT_NE(answer_end, std::wstring::npos);
  ASSERT_NE(question, std::wstring::npos);
  EXPECT_GT(question, answer_end);
}

}  // namespace
}  // namespace lumaro
