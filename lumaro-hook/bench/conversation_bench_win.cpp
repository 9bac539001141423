// What an answer costs the application it streams into: the panel DLL in
// Wine's Notepad with its panel open, fed "text" events by the host's own pipe
// server code (served in this process on the session's pipe name, as the
// resident host serves it), and the transcript read back from this process.
//
//   lumaro_conversation_bench.exe <lumaro-hook.dll> [--samples N] [--gap-ms G]
//                                 [--flood N] [--window N] [--skip-latency]
//                                 [--skip-flood] [--line-every K] [--poll-gap-us U]
//
// Token to screen: the time from queuing one "text" event of 20 characters
// on the connection's outbox (what the host's send_event does) to the
// transcript's length having grown by those characters, polled with
// WM_GETTEXTLENGTH from this process. Each sample is paired with one of the
// bare pipe: one line written on a plain overlapped pipe to a reader process
// (this program, started again with --bare-reader), which stamps the moment
// its read completed with the same system-wide performance counter. The
// pairs alternate, so both see the same machine load. The transcript is
// polled back to back unless --poll-gap-us spaces the polls out (each poll is
// a message the GUI thread must answer).
//
// Flood: `--flood` text events of 20 characters pushed as fast as the
// bounded queues allow (at most `--window` events not yet in the transcript,
// below both the outbox's and the panel's 4096), with a thread that measures
// how long Notepad's GUI thread takes to answer WM_NULL, over and over: the
// longest answer is the longest time the application could not have handled
// input. The same probe runs for a second before the flood as a baseline.
// With --line-every K every K-th piece (of both parts) ends in a line break,
// as an answer's lines and paragraphs do; without it the answer is one
// paragraph, which Wine's rich edit lays out again whole on every insertion.
//
// No resident host may run in the session (this program serves its pipe).
// Results are printed, never judged: this is a measurement, not a test.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/deadline.h"
#include "base/module_win.h"
#include "base/mutex.h"
#include "base/thread_win.h"
#include "base/unique_any_win.h"
#include "ipc/codec.h"
#include "ipc/pipe_name.h"
#include "ipc/window_handle_win.h"
#include "ipc/window_protocol.h"
#include "main_window_win.h"
#include "panel/panel_classes_win.h"
#include "server/connection_registry.h"
#include "server/pipe_server_win.h"
#include "test_process_win.h"

namespace lumaro {
namespace {

using namespace std::chrono_literals;

constexpr DWORD kWaitMs = 15000;
constexpr size_t kTokenChars = 20;

double qpc_frequency() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(f.QuadPart);
}

int64_t qpc_now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

double ticks_to_ms(int64_t ticks) {
  static const double frequency = qpc_frequency();
  return static_cast<double>(ticks) * 1000.0 / frequency;
}

// Exactly kTokenChars characters, words and spaces as an answer has them;
// with `line_end` the last one is a line break instead of a space.
std::string token(size_t i, bool line_end = false) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "w%05zu lorem ipsum. ", i % 100000);
  std::string text(buffer, kTokenChars);
  if (line_end) text.back() = '\n';
  return text;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t rank = static_cast<size_t>(p * static_cast<double>(v.size()) + 0.999999);
  return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- the bare pipe -------------------------------------------------------------

// Child side: reads lines and answers each with the counter value at which
// the read that brought its LF completed.
int run_bare_reader(const std::wstring& name) {
  UniqueFile pipe;
  const ULONGLONG end = GetTickCount64() + kWaitMs;
  while (!pipe && GetTickCount64() < end) {
    pipe.reset(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr));
    if (!pipe) Sleep(10);
  }
  if (!pipe) return 2;
  UniqueHandle read_event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle write_event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::vector<char> buffer(16384);  // the panel's pipe client reads this much too
  for (;;) {
    OVERLAPPED ov{};
    ov.hEvent = read_event.get();
    DWORD n = 0;
    if (!ReadFile(pipe.get(), buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &ov) &&
        GetLastError() != ERROR_IO_PENDING) {
      return 0;
    }
    if (!GetOverlappedResult(pipe.get(), &ov, &n, TRUE) || n == 0) return 0;
    const int64_t arrived = qpc_now();
    const size_t lines = static_cast<size_t>(std::count(buffer.begin(), buffer.begin() + n, '\n'));
    std::string reply;
    for (size_t i = 0; i < lines; ++i) reply += std::to_string(arrived) + "\n";
    if (reply.empty()) continue;
    OVERLAPPED wov{};
    wov.hEvent = write_event.get();
    DWORD written = 0;
    if (!WriteFile(pipe.get(), reply.data(), static_cast<DWORD>(reply.size()), nullptr, &wov) &&
        GetLastError() != ERROR_IO_PENDING) {
      return 0;
    }
    if (!GetOverlappedResult(pipe.get(), &wov, &written, TRUE)) return 0;
  }
}

// Server side: the same kind of pipe instance the host creates, written the
// way the host's pump writes a line.
class BarePipe {
 public:
  bool start() {
    const std::wstring name = L"\\\\.\\pipe\\lumaro-bench-bare-" + std::to_wstring(GetCurrentProcessId());
    pipe_.reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536,
                                 65536, 0, nullptr));
    if (!pipe_) return false;
    const std::wstring self = module_path().value_or(std::wstring());
    child_ = start_process(self, L"--bare-reader " + name, nullptr);
    if (!child_.process) return false;
    OVERLAPPED ov{};
    ov.hEvent = read_event_.get();
    DWORD n = 0;
    if (!ConnectNamedPipe(pipe_.get(), &ov)) {
      const DWORD e = GetLastError();
      if (e == ERROR_IO_PENDING) {
        if (WaitForSingleObject(read_event_.get(), kWaitMs) != WAIT_OBJECT_0) return false;
        if (!GetOverlappedResult(pipe_.get(), &ov, &n, FALSE)) return false;
      } else if (e != ERROR_PIPE_CONNECTED) {
        return false;
      }
    }
    return true;
  }
  // One line's one-way time in ms, or nothing when the pipe failed.
  std::optional<double> one_way(const std::string& line) {
    OVERLAPPED wov{};
    wov.hEvent = write_event_.get();
    DWORD n = 0;
    const int64_t sent = qpc_now();
    if (!WriteFile(pipe_.get(), line.data(), static_cast<DWORD>(line.size()), nullptr, &wov) &&
        GetLastError() != ERROR_IO_PENDING) {
      return std::nullopt;
    }
    if (!GetOverlappedResult(pipe_.get(), &wov, &n, TRUE)) return std::nullopt;
    for (;;) {
      const size_t lf = pending_.find('\n');
      if (lf != std::string::npos) {
        const int64_t arrived = std::strtoll(pending_.c_str(), nullptr, 10);
        pending_.erase(0, lf + 1);
        return ticks_to_ms(arrived - sent);
      }
      OVERLAPPED ov{};
      ov.hEvent = read_event_.get();
      char buffer[4096];
      if (!ReadFile(pipe_.get(), buffer, sizeof buffer, nullptr, &ov) && GetLastError() != ERROR_IO_PENDING) {
        return std::nullopt;
      }
      if (WaitForSingleObject(read_event_.get(), kWaitMs) != WAIT_OBJECT_0) {
        CancelIoEx(pipe_.get(), &ov);
        GetOverlappedResult(pipe_.get(), &ov, &n, TRUE);
        return std::nullopt;
      }
      if (!GetOverlappedResult(pipe_.get(), &ov, &n, FALSE) || n == 0) return std::nullopt;
      pending_.append(buffer, n);
    }
  }
  ~BarePipe() {
    pipe_.reset();  // the reader ends when its pipe breaks
    if (child_.process && !child_.wait(kWaitMs)) TerminateProcess(child_.process.get(), 9);
  }

 private:
  UniqueFile pipe_;
  UniqueHandle read_event_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  UniqueHandle write_event_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  TestProcess child_;
  std::string pending_;
};

// ---- the host's side -------------------------------------------------------------

// The host's pipe server code on the session's pipe name; remembers the
// connection of the panel DLL that says hello and the window it opens.
class HostSide {
 public:
  bool start() {
    stop_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stop_) return false;
    PipeHandlers handlers;
    handlers.dispatch = [this](ConnectionId id, const Request& request) {
      if (std::holds_alternative<HelloRequest>(request)) connection_ = id;
      if (const auto* open = std::get_if<OpenRequest>(&request)) opened_ = open->w;
    };
    finished_ = start_pipe_server_instance(pipe_name(), std::move(handlers), stop_.get());
    return static_cast<bool>(finished_);
  }
  bool wait_open(WindowId w) {
    return wait_until(Deadline::after(15s), [&] { return connection_.load() != 0 && opened_.load() == w; });
  }
  // What the host's send_event does: encode, find the connection, queue.
  bool send(const Event& event) {
    std::shared_ptr<LineSink> sink = connection_registry().lookup(connection_.load());
    if (!sink) return false;
    sink->push(encode(event));
    return true;
  }
  ~HostSide() {
    if (!stop_) return;
    SetEvent(stop_.get());
    if (finished_) WaitForSingleObject(finished_.get(), kWaitMs);
  }

 private:
  UniqueHandle stop_;
  UniqueHandle finished_;
  std::atomic<ConnectionId> connection_{0};
  std::atomic<WindowId> opened_{0};
};

// ---- Notepad with the panel --------------------------------------------------------

// The panel window on the target's thread, child or top-level.
HWND find_panel(HWND target) {
  const auto is_panel = [](HWND w) { return test::class_of(w) == hook::kPanelClass; };
  if (HWND child = test::find_child_window(target, is_panel)) return child;
  return test::find_thread_window(GetWindowThreadProcessId(target, nullptr), is_panel);
}

class NotepadWithPanel {
 public:
  bool start(const std::wstring& dll) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    wchar_t command[] = L"notepad.exe";
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    process_.reset(pi.hProcess);
    CloseHandle(pi.hThread);
    WaitForInputIdle(process_.get(), 10000);
    window_ = test::main_window(pi.dwProcessId, 10000, L"Notepad");
    if (!window_) return false;
    // Attach as the host does: the DLL's message hook on the window's thread
    // and the attach message; the hook goes once the panel answers.
    HMODULE module = LoadLibraryW(dll.c_str());
    if (!module) return false;
    auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module, kHookExportName)));
    if (!proc) return false;
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, proc, module, GetWindowThreadProcessId(window_, nullptr));
    if (!hook) return false;
    PostMessageW(window_, RegisterWindowMessageW(kAttachMessageName), 0, 0);
    PostMessageW(window_, WM_NULL, 0, 0);
    const UINT query = RegisterWindowMessageW(kQueryMessageName);
    const bool attached = wait_until(Deadline::after(10s), [&] {
      DWORD_PTR answer = 0;
      return SendMessageTimeoutW(window_, query, 0, 0, SMTO_ABORTIFHUNG, 500, &answer) &&
             answer == kAttachedAnswer;
    });
    UnhookWindowsHookEx(hook);
    return attached;
  }

  // Opens the panel and waits until it is shown with its transcript.
  bool open_panel() {
    PostMessageW(window_, RegisterWindowMessageW(kToggleMessageName), 0, 0);
    const bool shown = wait_until(Deadline::after(10s), [&] {
      panel_ = find_panel(window_);
      if (!panel_ || !IsWindowVisible(panel_)) return false;
      transcript_ = FindWindowExW(panel_, nullptr, L"RICHEDIT50W", nullptr);
      return transcript_ != nullptr;
    });
    if (!shown) return false;
    // Let the opening animation end: the panel's width stops changing.
    RECT last{};
    int still = 0;
    wait_until(Deadline::after(5s), [&] {
      RECT now{};
      GetWindowRect(panel_, &now);
      still = EqualRect(&now, &last) ? still + 1 : 0;
      last = now;
      Sleep(50);
      return still >= 4;
    });
    return true;
  }

  // The transcript's length as WM_GETTEXTLENGTH reports it; nothing when the
  // GUI thread did not answer within `ms`.
  std::optional<LRESULT> transcript_length(UINT ms = kWaitMs) const {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(transcript_, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, ms, &length)) return std::nullopt;
    return static_cast<LRESULT>(length);
  }

  std::wstring transcript_text() const {
    const LRESULT length = transcript_length().value_or(0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(transcript_, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                        kWaitMs, &got);
    text.resize(got);
    return text;
  }

  HWND window() const { return window_; }
  HWND transcript() const { return transcript_; }

  ~NotepadWithPanel() {
    if (!process_) return;
    TerminateProcess(process_.get(), 0);
    WaitForSingleObject(process_.get(), 5000);
  }

 private:
  UniqueHandle process_;
  HWND window_ = nullptr;
  HWND panel_ = nullptr;
  HWND transcript_ = nullptr;
};

// Waits until the transcript holds at least `length` characters; false on a
// time-out or a hung thread.
// `gap_us` between polls (spent spinning, not sleeping, so that no timer
// granularity is added) leaves the GUI thread alone in between; 0 polls
// back to back.
bool wait_for_length(const NotepadWithPanel& np, LRESULT length, int gap_us = 0) {
  const Deadline deadline = Deadline::after(std::chrono::milliseconds(kWaitMs));
  for (;;) {
    const std::optional<LRESULT> now = np.transcript_length();
    if (!now) return false;
    if (*now >= length) return true;
    if (deadline.passed()) return false;
    const int64_t until = qpc_now() + static_cast<int64_t>(qpc_frequency() * gap_us / 1e6);
    while (gap_us > 0 && qpc_now() < until) {
    }
  }
}

// ---- measurements ------------------------------------------------------------------

struct Options {
  std::wstring dll;
  int samples = 200;
  int gap_ms = 10;
  int flood = 10000;
  int window = 2000;
  int line_every = 0;
  int poll_gap_us = 0;
  bool latency = true;
  bool flood_run = true;
};

void print_series(const char* what, const std::vector<double>& ms) {
  std::printf("%-22s n=%zu median %.3f ms, p90 %.3f ms, p99 %.3f ms, min %.3f ms, max %.3f ms\n", what, ms.size(),
              median(ms), percentile(ms, 0.9), percentile(ms, 0.99), *std::min_element(ms.begin(), ms.end()),
              *std::max_element(ms.begin(), ms.end()));
}

bool bench_latency(const Options& o, HostSide& host, NotepadWithPanel& np, WindowId w, size_t* next_token) {
  BarePipe bare;
  if (!bare.start()) {
    std::fprintf(stderr, "cannot start the bare pipe's reader\n");
    return false;
  }
  std::vector<double> panel_ms, bare_ms;
  for (int i = 0; i < o.samples; ++i) {
    const std::string text = token((*next_token)++);
    const std::optional<double> one_way = bare.one_way(encode(Event{TextEvent{w, text, false}}) + "\n");
    if (!one_way) {
      std::fprintf(stderr, "bare pipe sample %d failed\n", i);
      return false;
    }
    bare_ms.push_back(*one_way);
    Sleep(static_cast<DWORD>(o.gap_ms));

    const std::optional<LRESULT> before = np.transcript_length();
    if (!before) return false;
    const int64_t sent = qpc_now();
    const bool line_end = o.line_every > 0 && (i + 1) % o.line_every == 0;
    if (!host.send(Event{TextEvent{w, token((*next_token)++, line_end), false}}) ||
        !wait_for_length(np, *before + static_cast<LRESULT>(kTokenChars), o.poll_gap_us)) {
      std::fprintf(stderr, "panel sample %d did not arrive\n", i);
      return false;
    }
    panel_ms.push_back(ticks_to_ms(qpc_now() - sent));
    Sleep(static_cast<DWORD>(o.gap_ms));
  }
  std::printf("token to screen: %d pairs, %d ms apart, polls %d us apart, %s\n", o.samples, o.gap_ms,
              o.poll_gap_us, o.line_every > 0 ? "with line breaks" : "one growing paragraph");
  print_series("bare pipe one-way", bare_ms);
  print_series("host event -> panel", panel_ms);
  const double bare_median = median(bare_ms);
  const double panel_median = median(panel_ms);
  std::printf("difference of medians %.3f ms (goal: within 16 ms); ratio median %.2fx, p90 %.2fx\n",
              panel_median - bare_median, panel_median / bare_median,
              percentile(panel_ms, 0.9) / percentile(bare_ms, 0.9));
  std::printf("RESULT token_med_ms=%.3f token_p90_ms=%.3f bare_med_ms=%.3f bare_p90_ms=%.3f\n", panel_median,
              percentile(panel_ms, 0.9), bare_median, percentile(bare_ms, 0.9));
  std::fflush(stdout);
  return true;
}

// How long the GUI thread takes to answer WM_NULL, measured over and over
// from a thread of its own until stopped.
class StallProbe {
 public:
  explicit StallProbe(HWND window) : window_(window) {}
  bool start() {
    thread_ = start_thread([this] {
      while (!stop_.load()) {
        const int64_t t0 = qpc_now();
        DWORD_PTR ignored = 0;
        const bool answered = SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored) != 0;
        const double ms = ticks_to_ms(qpc_now() - t0);
        {
          MutexLock lock(mutex_);
          samples_.push_back(ms);
          if (!answered) ++unanswered_;
        }
        Sleep(1);
      }
    });
    return static_cast<bool>(thread_);
  }
  std::vector<double> stop(size_t* unanswered) {
    stop_ = true;
    if (thread_) WaitForSingleObject(thread_.get(), 60000);
    MutexLock lock(mutex_);
    *unanswered = unanswered_;
    return samples_;
  }

 private:
  HWND window_;
  UniqueHandle thread_;
  std::atomic<bool> stop_{false};
  Mutex mutex_;
  std::vector<double> samples_ GUARDED_BY(mutex_);
  size_t unanswered_ GUARDED_BY(mutex_) = 0;
};

void print_stall(const char* what, const std::vector<double>& ms, size_t unanswered) {
  const auto over = [&](double limit) { return std::count_if(ms.begin(), ms.end(), [&](double x) { return x > limit; }); };
  std::printf("%-22s %zu probes: longest %.2f ms, p99 %.2f ms, median %.3f ms; over 16 ms: %td, over 50 ms: %td%s\n",
              what, ms.size(), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), percentile(ms, 0.99),
              median(ms), over(16), over(50), unanswered ? " (some unanswered!)" : "");
}

bool bench_flood(const Options& o, HostSide& host, NotepadWithPanel& np, WindowId w, size_t* next_token) {
  // Baseline: the idle application.
  {
    StallProbe idle(np.window());
    if (!idle.start()) return false;
    Sleep(1000);
    size_t unanswered = 0;
    print_stall("stall idle (1 s)", idle.stop(&unanswered), unanswered);
  }
  const std::optional<LRESULT> base = np.transcript_length();
  if (!base) return false;
  // How many characters WM_GETTEXTLENGTH counts for a line break (one or
  // two, by the control's version), learnt from one piece that ends in one.
  LRESULT break_extra = 0;
  if (o.line_every > 0) {
    if (!host.send(Event{TextEvent{w, token((*next_token)++, true), false}}) ||
        !wait_for_length(np, *base + static_cast<LRESULT>(kTokenChars))) {
      return false;
    }
    Sleep(200);
    break_extra = np.transcript_length().value_or(0) - *base - static_cast<LRESULT>(kTokenChars);
  }
  const std::optional<LRESULT> start_length = np.transcript_length();
  if (!start_length) return false;
  const auto ends_line = [&](int i) { return o.line_every > 0 && (i + 1) % o.line_every == 0; };
  const LRESULT per_token = static_cast<LRESULT>(kTokenChars);
  StallProbe probe(np.window());
  if (!probe.start()) return false;
  // The writer never waits for the GUI thread itself: a reader thread keeps
  // the transcript's length, so while the thread is busy the writer runs up
  // to `window` events ahead, as a tool that answers faster than the panel
  // shows would.
  std::atomic<LRESULT> length{*start_length};
  std::atomic<bool> reading{true};
  UniqueHandle reader = start_thread([&] {
    while (reading.load()) {
      if (const std::optional<LRESULT> now = np.transcript_length()) length = *now;
      Sleep(1);
    }
  });
  if (!reader) return false;
  constexpr int kBatch = 100;
  const int64_t t0 = qpc_now();
  int sent = 0;
  int64_t last_sent = t0;
  bool ok = true;
  while (ok && sent < o.flood) {
    const int shown = static_cast<int>((length.load() - *start_length) / per_token);
    if (sent - shown > o.window - kBatch) {
      Sleep(1);
      continue;
    }
    for (int i = 0; i < kBatch && sent < o.flood; ++i, ++sent) {
      ok = ok && host.send(Event{TextEvent{w, token((*next_token)++, ends_line(sent)), false}});
    }
    last_sent = qpc_now();
  }
  reading = false;
  WaitForSingleObject(reader.get(), kWaitMs);
  const LRESULT breaks = o.line_every > 0 ? o.flood / o.line_every : 0;
  const LRESULT expected = *start_length + static_cast<LRESULT>(o.flood) * per_token + breaks * break_extra;
  ok = ok && wait_for_length(np, expected);
  const int64_t t1 = qpc_now();
  size_t unanswered = 0;
  const std::vector<double> stalls = probe.stop(&unanswered);
  if (!ok) {
    std::fprintf(stderr, "the flood did not arrive whole\n");
    return false;
  }
  const LRESULT final_length = np.transcript_length().value_or(-1);
  const double total = ticks_to_ms(t1 - t0);
  std::printf("flood: %d text events of %zu characters, window %d, %s\n", o.flood, kTokenChars, o.window,
              o.line_every > 0 ? ("a line break every " + std::to_string(o.line_every) + " pieces").c_str()
                               : "no line breaks (one paragraph)");
  std::printf("flood total %.1f ms (%.0f events/s); last queued at %.1f ms; transcript %ld -> %ld chars%s\n", total,
              o.flood * 1000.0 / total, ticks_to_ms(last_sent - t0), static_cast<long>(*start_length),
              static_cast<long>(final_length), final_length == expected ? "" : " (NOT the expected length)");
  print_stall("stall during flood", stalls, unanswered);
  std::printf("RESULT flood_total_ms=%.1f flood_stall_max_ms=%.2f flood_stall_p99_ms=%.2f\n", total,
              stalls.empty() ? 0.0 : *std::max_element(stalls.begin(), stalls.end()), percentile(stalls, 0.99));
  std::fflush(stdout);
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: lumaro_conversation_bench <lumaro-hook.dll> [--samples N] [--gap-ms G] [--flood N]\n"
               "                                 [--window N] [--skip-latency] [--skip-flood] [--line-every K]\n"
               "                                 [--poll-gap-us U]\n"
               "       lumaro_conversation_bench --bare-reader <pipe name>\n");
  return 2;
}

int run(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wstring_view(argv[1]) == L"--bare-reader") return run_bare_reader(argv[2]);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view a = argv[i];
    auto number = [&](int* v) {
      if (i + 1 >= argc) return false;
      *v = _wtoi(argv[++i]);
      return *v > 0;
    };
    if (a == L"--samples") {
      if (!number(&o.samples)) return usage();
    } else if (a == L"--gap-ms") {
      if (!number(&o.gap_ms)) return usage();
    } else if (a == L"--flood") {
      if (!number(&o.flood)) return usage();
    } else if (a == L"--window") {
      if (!number(&o.window) || o.window <= 100 || o.window >= 4096) return usage();
    } else if (a == L"--poll-gap-us") {
      if (!number(&o.poll_gap_us)) return usage();
    } else if (a == L"--line-every") {
      if (!number(&o.line_every)) return usage();
    } else if (a == L"--skip-latency") {
      o.latency = false;
    } else if (a == L"--skip-flood") {
      o.flood_run = false;
    } else if (o.dll.empty() && !a.starts_with(L"--")) {
      o.dll = a;
    } else {
      return usage();
    }
  }
  if (o.dll.empty()) return usage();
  {
    UniqueFile probe(
        CreateFileW(pipe_name().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (probe) {
      std::fprintf(stderr, "something serves the session's pipe (a resident host?); quit it first\n");
      return 1;
    }
  }
  // The DLL's log goes to a folder of its own (Notepad inherits it).
  const std::wstring data = fresh_dir(L"lumaro-conv-bench-");
  SetEnvironmentVariableW(L"LOCALAPPDATA", data.c_str());

  HostSide host;
  if (!host.start()) {
    std::fprintf(stderr, "cannot serve the session's pipe\n");
    return 1;
  }
  NotepadWithPanel np;
  if (!np.start(o.dll)) {
    std::fprintf(stderr, "Notepad did not start or the panel did not attach\n");
    return 1;
  }
  const WindowId w = window_id(np.window());
  if (!host.wait_open(w)) {
    std::fprintf(stderr, "the panel did not connect and open\n");
    return 1;
  }
  if (!np.open_panel()) {
    std::fprintf(stderr, "the panel did not open\n");
    return 1;
  }
  // One answer begins: its first piece starts a block; the rest continue it.
  size_t next_token = 0;
  const std::optional<LRESULT> before = np.transcript_length();
  if (!before || !host.send(Event{TextEvent{w, token(next_token++), true}}) ||
      !wait_for_length(np, *before + static_cast<LRESULT>(kTokenChars))) {
    std::fprintf(stderr, "the first text event did not reach the transcript\n");
    return 1;
  }
  if (o.latency && !bench_latency(o, host, np, w, &next_token)) return 1;
  if (o.flood_run && !bench_flood(o, host, np, w, &next_token)) return 1;
  // The pieces are in the transcript whole and in order.
  const std::wstring text = np.transcript_text();
  // (without its last character, a space or a line break)
  const std::string last = token(next_token - 1).substr(0, kTokenChars - 1);
  const std::wstring last_wide(last.begin(), last.end());
  const size_t tail = text.size() > kTokenChars + 2 ? text.size() - kTokenChars - 2 : 0;
  std::printf("last piece %s at the transcript's end\n", text.find(last_wide, tail) != std::wstring::npos ? "is" : "is NOT");
  host.send(Event{DoneEvent{w, ""}});
  return 0;
}

}  // namespace
}  // namespace lumaro

int wmain(int argc, wchar_t** argv) { return lumaro::run(argc, argv); }
