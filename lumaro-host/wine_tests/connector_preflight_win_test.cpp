// The connector preflight against a stand-in connector program
// (cellwick-cli.exe, path in LUMARO_TEST_CELLWICK) and a real TCP listener
// on 127.0.0.1: first run directly with a short answer limit, then through a
// real host, whose panel gets the outcome as its "conn" event.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>

#include "apps/target_app.h"
#include "base/file_win.h"
#include "base/text_win.h"
#include "connector/preflight_win.h"
#include "host_harness_win.h"

namespace lumaro {
namespace {

// For the connectors that never answer: the whole limit is waited, so it is
// short, but long enough for a Wine process start under load.
constexpr PreflightLimits kShortLimits{3000, 500, 100};
// For the connectors that answer or end: the preflight returns when they do.
constexpr PreflightLimits kAnswerLimits{15000, 500, 100};

std::wstring standin_path() { return read_env(L"LUMARO_TEST_CELLWICK").value_or(L""); }
std::string standin_dir() { return to_utf8(standin_path().substr(0, standin_path().find_last_of(L"\\/"))); }

// Something listening on a loopback port; connections are never accepted,
// which is all the probe asks for.
class LoopbackListener {
 public:
  LoopbackListener() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(socket_, 8);
    int size = sizeof address;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackListener() {
    close();
    WSACleanup();
  }
  void close() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  uint16_t port() const { return port_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  uint16_t port_ = 0;
};

ConnectorTarget cellwick_in(const std::string& dir) {
  const std::string exe = dir + "\\cellwick.exe";
  return ConnectorTarget{9, "Cellwick", exe, classify(exe)};
}

struct StandinRun {
  std::vector<std::string> lines;  // the stand-in's record
  DWORD pid = 0;
};

StandinRun read_record(const std::wstring& path) {
  StandinRun run;
  const std::string text = read_small_file(path, 1 << 20).value_or("");
  size_t at = 0;
  while (at < text.size()) {
    const size_t lf = text.find('\n', at);
    run.lines.push_back(text.substr(at, lf - at));
    at = lf == std::string::npos ? text.size() : lf + 1;
  }
  if (!run.lines.empty() && run.lines[0].starts_with("pid ")) run.pid = std::stoul(run.lines[0].substr(4));
  return run;
}

bool process_ended(DWORD pid) {
  const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
  return !process || WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

class ConnectorPreflight : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(standin_path().empty()) << "LUMARO_TEST_CELLWICK is not set";
    record_ = fresh_dir(L"lumaro-preflight-") + L"\\record.txt";
    SetEnvironmentVariableW(L"CELLWICK_STANDIN_RECORD", record_.c_str());
    SetEnvironmentVariableW(L"LUMARO_MOCK", nullptr);
  }
  void TearDown() override {
    for (const wchar_t* name : {L"CELLWICK_STANDIN_RECORD", L"CELLWICK_STANDIN_MODE", L"CELLWICK_CONTROL_PORT",
                                L"CELLWICK_STANDIN_GRANDCHILD"}) {
      SetEnvironmentVariableW(name, nullptr);
    }
  }
  // Under load Wine now and then refuses a process start; that is not what
  // these tests are about, so a refused start is tried again.
  PanelCheck run(const wchar_t* mode, uint16_t port, const PreflightLimits& limits = kShortLimits) {
    SetEnvironmentVariableW(L"CELLWICK_STANDIN_MODE", mode);
    SetEnvironmentVariableW(L"CELLWICK_CONTROL_PORT", std::to_wstring(port).c_str());
    PanelCheck check;
    for (int attempt = 0; attempt < 3; ++attempt) {
      DeleteFileW(record_.c_str());
      check = run_preflight(cellwick_in(standin_dir()), limits);
      if (check.text.find("앱 연결 프로그램을 실행하지 못했습니다") == std::string::npos) break;
    }
    return check;
  }
  std::wstring record_;
};

TEST_F(ConnectorPreflight, ReportsWhatTheConnectorDidAndNeverLeavesItRunning) {
  LoopbackListener listener;
  LoopbackListener closed;
  closed.close();  // a port nobody listens on
  const std::string silent_port = " · 포트 " + std::to_string(closed.port()) + " 포트 응답 없음 · ";
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "오";
  struct Case {
    const wchar_t* mode;
    bool listening;
    bool answers_or_ends;
    std::string text;
  };
  const Case cases[] = {
      {L"error", true, true, "Cellwick 연결 실패 · 포트 " + std::to_string(listener.port()) + " 포트 응답 있음 · " + eighty},
      {L"stderr_exit", false, true, "Cellwick 연결 실패" + silent_port + "cellwick: 제어 포트에 연결할 수 없습니다"},
      {L"quiet_exit", false, true, "Cellwick 연결 실패" + silent_port + "앱 연결 프로그램이 응답 없이 끝났습니다"},
      {L"silent", false, false, "Cellwick 연결 실패" + silent_port + "20초 안에 응답이 없습니다"},
      {L"silent_err", false, false, "Cellwick 연결 실패" + silent_port + "cellwick: 통합 문서가 열려 있지 않습니다"},
      {L"string_id", false, false, "Cellwick 연결 실패" + silent_port + "20초 안에 응답이 없습니다"},
  };
  for (const Case& c : cases) {
    const PanelCheck check = run(c.mode, c.listening ? listener.port() : closed.port(),
                                 c.answers_or_ends ? kAnswerLimits : kShortLimits);
    EXPECT_FALSE(check.ok) << to_utf8(c.mode);
    EXPECT_EQ(check.text, c.text) << to_utf8(c.mode);
    const StandinRun standin = read_record(record_);
    ASSERT_NE(standin.pid, 0u) << to_utf8(c.mode);
    EXPECT_TRUE(process_ended(standin.pid)) << to_utf8(c.mode);
  }
}

bool process_ends_within(DWORD pid, DWORD ms) {
  const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
  return !process || WaitForSingleObject(process.get(), ms) == WAIT_OBJECT_0;
}

TEST_F(ConnectorPreflight, WritesTheThreeRequestsToTheConfiguredPortAndCountsNamedTools) {
  // The connector starts a helper of its own, which must end with it.
  const std::wstring grandchild_record = fresh_dir(L"lumaro-preflight-") + L"\\grandchild.txt";
  SetEnvironmentVariableW(L"CELLWICK_STANDIN_GRANDCHILD", grandchild_record.c_str());
  const PanelCheck check = run(L"tools", 8123, kAnswerLimits);
  EXPECT_TRUE(check.ok) << check.text;
  std::smatch seconds;
  ASSERT_TRUE(std::regex_match(check.text, seconds, std::regex("Cellwick 연결됨 · 도구 3개 · ([0-9]+\\.[0-9])초")))
      << check.text;
  EXPECT_GE(std::stod(seconds[1].str()), 1.2);

  const StandinRun standin = read_record(record_);
  ASSERT_EQ(standin.lines.size(), 5u);
  EXPECT_TRUE(standin.lines[1].ends_with("cellwick-cli.exe\" mcp --connect 127.0.0.1:8123") ||
              standin.lines[1].ends_with("cellwick-cli.exe mcp --connect 127.0.0.1:8123"))
      << standin.lines[1];
  std::string requests;
  for (size_t i = 2; i < 5; ++i) requests += standin.lines[i] + "\n";
  EXPECT_EQ(requests, kPreflightRequests);
  EXPECT_TRUE(process_ended(standin.pid));
  const StandinRun grandchild = read_record(grandchild_record);
  ASSERT_NE(grandchild.pid, 0u);
  EXPECT_TRUE(process_ends_within(grandchild.pid, 5000));
}

TEST_F(ConnectorPreflight, MissingOrUnstartableProgram) {
  const std::string empty = to_utf8(fresh_dir(L"lumaro-nocellwick-"));
  PanelCheck check = run_preflight(cellwick_in(empty), kShortLimits);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.text, "Cellwick 연결 프로그램 없음 (cellwick-cli.exe)");

  SetEnvironmentVariableW(L"LUMARO_MOCK", L"1");
  check = run_preflight(cellwick_in(empty), kShortLimits);
  EXPECT_TRUE(check.ok);
  EXPECT_EQ(check.text, "Cellwick 연결됨 (가짜 점검)");

  // A file of that name that is no program.
  ASSERT_TRUE(write_whole_file(to_wide(empty + "\\cellwick-cli.exe"), "not a program"));
  SetEnvironmentVariableW(L"CELLWICK_CONTROL_PORT", L"8124");
  check = run_preflight(cellwick_in(empty), kShortLimits);
  EXPECT_FALSE(check.ok);
  EXPECT_TRUE(check.text.starts_with("Cellwick 연결 실패 · 포트 8124 포트 응답 없음 · 앱 연결 프로그램을 실행하지 못했습니다: "))
      << check.text;
}

// Through the real host with the shipped 20 s: the panel of a spreadsheet
// window hears "checking", then the outcome. The only test that waits the
// whole limit.
TEST(ConnectorPreflightHost, PanelGetsTheOutcomeAsItsConnEvent) {
  LoopbackListener listener;
  const std::wstring record = fresh_dir(L"lumaro-preflight-") + L"\\record.txt";
  struct Case {
    const wchar_t* mode;
    std::string pattern;
    bool ok;
  };
  const Case cases[] = {
      {L"tools", "Cellwick 연결됨 · 도구 3개 · [0-9]+\\.[0-9]초", true},
      {L"silent", "Cellwick 연결 실패 · 포트 " + std::to_string(listener.port()) + " 포트 응답 있음 · 20초 안에 응답이 없습니다",
       false},
  };
  for (const Case& c : cases) {
    const std::wstring local = fresh_dir();
    HostProcess host = start_host(local, L"", {{L"CELLWICK_STANDIN_MODE", c.mode},
                                               {L"CELLWICK_STANDIN_RECORD", record},
                                               {L"CELLWICK_CONTROL_PORT", std::to_wstring(listener.port())}});
    ASSERT_TRUE(host.process);
    Client panel;
    ASSERT_TRUE(panel.connect());
    ASSERT_TRUE(panel.send(HelloRequest{GetCurrentProcessId(), 64, standin_dir() + "\\CELLWICK.EXE"}));
    ASSERT_TRUE(panel.send(OpenRequest{0x5151, "Book1"}));
    const auto checking = panel.next_of<ConnEvent>();
    ASSERT_TRUE(checking);
    EXPECT_EQ(checking->text, "Cellwick 연결 확인 중");
    const auto outcome = panel.next_of<ConnEvent>(30000);
    ASSERT_TRUE(outcome) << to_utf8(c.mode);
    EXPECT_EQ(outcome->w, 0x5151u);
    EXPECT_EQ(outcome->ok, c.ok) << outcome->text;
    EXPECT_TRUE(std::regex_match(outcome->text, std::regex(c.pattern))) << outcome->text;
    const StandinRun standin = read_record(record);
    EXPECT_TRUE(process_ended(standin.pid));
    DeleteFileW(record.c_str());
    panel.close();
    TerminateProcess(host.process.get(), 0);
    WaitForSingleObject(host.process.get(), 10000);
  }
}

}  // namespace
}  // namespace lumaro
