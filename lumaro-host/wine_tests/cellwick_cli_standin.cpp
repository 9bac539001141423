// Stand-in for the spreadsheet application's connector program in tests,
// built as "cellwick-cli.exe". It does only what the preflight relies on:
// JSON-RPC lines on standard input and output, and standard error as the
// reason it gives up. CELLWICK_STANDIN_MODE picks its behaviour:
//   tools        answers initialize at once and tools/list 1.23 s after
//                reading it, with three named tools and one without a name
//   error        answers tools/list with an error whose message is 90
//                Korean characters
//   stderr_exit  writes a line to standard error and exits with 3
//   quiet_exit   exits with 0 without a word
//   silent       never answers
//   silent_err   writes a line to standard error, then never answers
//   string_id    answers tools/list with "id" "2" (a string), then nothing
//   sleep        records its pid and sleeps (the grandchild below)
// CELLWICK_STANDIN_RECORD names a file that gets "pid <n>", "args <...>" and
// then every line read from standard input, each flushed at once.
// CELLWICK_STANDIN_GRANDCHILD names a record file for a copy of itself in
// "sleep" mode that it starts first, as a real connector may start helpers.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring env(const wchar_t* name) {
  wchar_t buf[4096];
  const DWORD n = GetEnvironmentVariableW(name, buf, 4096);
  return n && n < 4096 ? std::wstring(buf, n) : std::wstring();
}

void write(HANDLE h, const std::string& bytes) {
  DWORD n = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
}

class Record {
 public:
  Record() {
    const std::wstring path = env(L"CELLWICK_STANDIN_RECORD");
    if (!path.empty()) {
      file_ = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    }
  }
  void line(const std::string& text) {
    if (file_ != INVALID_HANDLE_VALUE) write(file_, text + "\n");
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// One line of standard input without its LF; false at the end.
bool read_line(std::string& line) {
  line.clear();
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char c;
  DWORD n = 0;
  while (ReadFile(in, &c, 1, &n, nullptr) && n == 1) {
    if (c == '\n') return true;
    line.push_back(c);
  }
  return !line.empty();
}

std::string narrow(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

}  // namespace

void start_grandchild(const std::wstring& record_path) {
  wchar_t self[MAX_PATH];
  if (!GetModuleFileNameW(nullptr, self, MAX_PATH)) return;
  SetEnvironmentVariableW(L"CELLWICK_STANDIN_GRANDCHILD", nullptr);
  SetEnvironmentVariableW(L"CELLWICK_STANDIN_MODE", L"sleep");
  SetEnvironmentVariableW(L"CELLWICK_STANDIN_RECORD", record_path.c_str());
  std::wstring command = L"\"" + std::wstring(self) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                     &info)) {
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
}

int main() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  const std::wstring mode = env(L"CELLWICK_STANDIN_MODE");
  const std::wstring own_record = env(L"CELLWICK_STANDIN_RECORD");
  if (const std::wstring grandchild = env(L"CELLWICK_STANDIN_GRANDCHILD"); !grandchild.empty()) {
    start_grandchild(grandchild);
    SetEnvironmentVariableW(L"CELLWICK_STANDIN_RECORD", own_record.c_str());
  }
  Record record;
  record.line("pid " + std::to_string(GetCurrentProcessId()));
  if (mode == L"sleep") Sleep(INFINITE);
  std::wstring command_line = GetCommandLineW();
  record.line("cmdline " + narrow(command_line));

  if (mode == L"stderr_exit") {
    write(err, "cellwick: 제어 포트에 연결할 수 없습니다\r\n");
    return 3;
  }
  if (mode == L"quiet_exit") return 0;
  if (mode == L"silent_err") write(err, "  cellwick: 통합 문서가 열려 있지 않습니다\n");

  std::string line;
  while (read_line(line)) {
    record.line(line);
    const bool initialize = line.find("\"initialize\"") != std::string::npos;
    const bool tools_list = line.find("\"tools/list\"") != std::string::npos;
    if (mode == L"tools" || mode == L"error") {
      if (initialize) {
        write(out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"protocolVersion\":\"2024-11-05\"}}\n");
        write(out, "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/message\",\"params\":{}}\n");
      }
      if (tools_list && mode == L"tools") {
        Sleep(1230);
        write(out,
              "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{\"tools\":[{\"name\":\"read_range\"},{\"name\":\"write_range\"},"
              "{\"name\":\"list_sheets\"},{\"title\":\"no name\"}]}}\n");
      }
      if (tools_list && mode == L"error") {
        std::string message;
        for (int i = 0; i < 90; ++i) message += "오";
        write(out, "{\"error\":{\"code\":-32000,\"message\":\"" + message + "\"},\"id\":2,\"jsonrpc\":\"2.0\"}\n");
      }
    }
    if (tools_list && mode == L"string_id") {
      write(out, "{\"id\":\"2\",\"jsonrpc\":\"2.0\",\"result\":{\"tools\":[{\"name\":\"read_range\"}]}}\n");
    }
  }
  // Input closed: a real connector would stay until it is ended.
  Sleep(INFINITE);
  return 0;
}
