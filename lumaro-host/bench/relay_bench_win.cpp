// What the browser relay adds to a question: the time from a "send" to the
// first streamed "text" event, through a relay process (framed standard
// input and output, as a browser talks to it) and straight on the host's
// pipe, each against a real host in mock mode; and the same for an
// "open" and its "conn" answer, which the host gives at once and so shows
// the transport alone. Both paths read with a thread of their own and stamp
// each event as it is decoded. Results are printed, never judged.
//
//   lumaro_relay_bench.exe <host.exe> [--samples N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/thread_win.h"
#include "base/unique_any_win.h"
#include "ipc/codec.h"
#include "ipc/line_splitter.h"
#include "ipc/pipe_name.h"
#include "relay/native_frames.h"
#include "test_process_win.h"

namespace lumaro {
namespace {

constexpr DWORD kWaitMs = 15000;

double qpc_seconds() {
  LARGE_INTEGER f;
  LARGE_INTEGER now;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(f.QuadPart);
}

struct Stamped {
  double at = 0;
  Event event;
};

// Events read by a thread of their own, each stamped when decoded.
class EventQueue {
 public:
  EventQueue() : ready_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  void put(Event e) {
    const double at = qpc_seconds();
    {
      auto q = queue_.lock();
      q->push_back({at, std::move(e)});
    }
    SetEvent(ready_.get());
  }
  // The first event that `match` accepts; the ones before it are dropped.
  template <typename Match>
  std::optional<Stamped> wait_for(Match&& match) {
    const ULONGLONG end = GetTickCount64() + kWaitMs;
    for (;;) {
      {
        auto q = queue_.lock();
        while (!q->empty()) {
          Stamped s = std::move(q->front());
          q->pop_front();
          if (match(s.event)) return s;
        }
      }
      const ULONGLONG now = GetTickCount64();
      if (now >= end) return std::nullopt;
      WaitForSingleObject(ready_.get(), static_cast<DWORD>(end - now));
    }
  }

 private:
  Guarded<std::deque<Stamped>> queue_;
  UniqueHandle ready_;
};

// One way to the host: writes requests, its reader thread fills `events`.
class Path {
 public:
  virtual ~Path() = default;
  virtual bool send(const Request& r) = 0;
  EventQueue events;
};

bool write_all(HANDLE h, const std::string& bytes) {
  DWORD n = 0;
  return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
}

// Straight on the host's pipe, as a panel talks to it.
class PipePath final : public Path {
 public:
  bool connect() {
    const ULONGLONG end = GetTickCount64() + kWaitMs;
    while (GetTickCount64() < end) {
      pipe_.reset(CreateFileW(pipe_name().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      if (pipe_) break;
      Sleep(50);
    }
    if (!pipe_) return false;
    reader_ = start_thread([this] {
      LineSplitter splitter;
      std::vector<char> buffer(kReadBufferBytes);
      DWORD got = 0;
      while (ReadFile(pipe_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got) {
        for (const auto& line : splitter.feed(std::string_view(buffer.data(), got))) {
          if (auto e = decode_event(line)) events.put(std::move(*e));
        }
      }
    });
    return true;
  }
  bool send(const Request& r) override { return write_all(pipe_.get(), encode(r) + "\n"); }

 private:
  UniqueFile pipe_;
  UniqueHandle reader_;
};

// Through a relay process started the way a browser starts it.
class RelayPath final : public Path {
 public:
  bool start(const std::wstring& host_exe) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE child_in = nullptr;
    HANDLE child_out = nullptr;
    HANDLE to_child = nullptr;
    HANDLE from_child = nullptr;
    if (!CreatePipe(&child_in, &to_child, &inherit, 0) || !CreatePipe(&from_child, &child_out, &inherit, 0)) return false;
    SetHandleInformation(to_child, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(from_child, HANDLE_FLAG_INHERIT, 0);
    to_child_.reset(to_child);
    from_child_.reset(from_child);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = child_in;
    si.hStdOutput = child_out;
    si.hStdError = child_out;
    std::wstring cmd = L"\"" + host_exe + L"\" chrome-extension://pgfkdmhabnclojiepkfndgamhbceloij/";
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(child_in);
    CloseHandle(child_out);
    if (!started) return false;
    CloseHandle(pi.hThread);
    process_.reset(pi.hProcess);
    reader_ = start_thread([this] {
      FrameDecoder decoder;
      std::vector<char> buffer(65536);
      DWORD got = 0;
      while (ReadFile(from_child_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got) {
        decoder.feed(std::string_view(buffer.data(), got), [&](std::string_view m) {
          if (auto e = decode_event(m)) events.put(std::move(*e));
        });
      }
    });
    return true;
  }
  bool send(const Request& r) override { return write_all(to_child_.get(), frame_message(encode(r))); }
  void close() {
    to_child_.reset();
    WaitForSingleObject(process_.get(), kWaitMs);
  }

 private:
  UniqueFile to_child_;
  UniqueFile from_child_;
  UniqueHandle process_;
  UniqueHandle reader_;
};

template <typename T>
bool is(const Event& e, WindowId w) {
  const T* t = std::get_if<T>(&e);
  return t && t->w == w;
}

struct Figures {
  std::vector<double> first_text_ms;
  std::vector<double> conn_ms;
};

// `samples` questions and opens on panel windows from `first_w` on.
bool measure(Path& path, WindowId first_w, int samples, Figures* out) {
  const WindowId w = first_w;
  if (!path.send(OpenRequest{w, "bench"}) || !path.events.wait_for([&](const Event& e) { return is<ConnEvent>(e, w); })) {
    return false;
  }
  for (int i = -3; i < samples; ++i) {  // three to warm up
    const double sent = qpc_seconds();
    if (!path.send(SendRequest{w, "질문", "문서 한 줄", "claude", "", ""})) return false;
    const auto text = path.events.wait_for([&](const Event& e) { return is<TextEvent>(e, w); });
    if (!text) return false;
    if (i >= 0) out->first_text_ms.push_back((text->at - sent) * 1000);
    path.send(StopRequest{w});
    if (!path.events.wait_for([&](const Event& e) { return is<DoneEvent>(e, w); })) return false;

    const WindowId fresh = first_w + 1000 + static_cast<WindowId>(i + 3);
    const double opened = qpc_seconds();
    if (!path.send(OpenRequest{fresh, "bench"})) return false;
    const auto conn = path.events.wait_for([&](const Event& e) { return is<ConnEvent>(e, fresh); });
    if (!conn) return false;
    if (i >= 0) out->conn_ms.push_back((conn->at - opened) * 1000);
    path.send(CloseRequest{fresh});
  }
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int run(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lumaro_relay_bench.exe <host.exe> [--samples N]\n");
    return 2;
  }
  const std::wstring host_exe = argv[1];
  int samples = 50;
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::wstring(argv[i]) == L"--samples") samples = _wtoi(argv[i + 1]);
  }
  std::wstring environment =
      environment_block({{L"LOCALAPPDATA", fresh_dir(L"lumaro-bench-")}, {L"LUMARO_MOCK", L"1"}});
  TestProcess host = start_process(host_exe, L"", &environment);
  if (!host.process) return 3;

  Figures direct;
  Figures relayed;
  PipePath pipe;
  RelayPath relay;
  bool ok = pipe.connect() && pipe.send(HelloRequest{GetCurrentProcessId(), 64, "browser:bench"}) &&
            pipe.events.wait_for([](const Event& e) { return std::holds_alternative<StateEvent>(e); }) &&
            relay.start(host_exe) &&
            relay.send(HelloRequest{0, 0, ""}) &&  // the relay makes its own
            relay.events.wait_for([](const Event& e) { return std::holds_alternative<StateEvent>(e); });
  // Interleaved rounds, so both paths see the same load on this machine.
  for (int round = 0; ok && round < 5; ++round) {
    ok = measure(pipe, 100 + round, samples / 5, &direct) && measure(relay, 200 + round, samples / 5, &relayed);
  }
  relay.close();
  TerminateProcess(host.process.get(), 0);
  if (!ok) {
    std::fprintf(stderr, "a request went unanswered\n");
    return 1;
  }
  std::printf("send to first text, median of %zu: direct %.2f ms, through the relay %.2f ms, ratio %.3f\n",
              direct.first_text_ms.size(), median(direct.first_text_ms), median(relayed.first_text_ms),
              median(relayed.first_text_ms) / median(direct.first_text_ms));
  std::printf("open to conn, median of %zu:       direct %.3f ms, through the relay %.3f ms, ratio %.3f\n",
              direct.conn_ms.size(), median(direct.conn_ms), median(relayed.conn_ms),
              median(relayed.conn_ms) / median(direct.conn_ms));
  return 0;
}

}  // namespace
}  // namespace lumaro

int wmain(int argc, wchar_t** argv) { return lumaro::run(argc, argv); }
