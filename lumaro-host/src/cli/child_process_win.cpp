#include "cli/child_process_win.h"

#include <algorithm>
#include <atomic>

#include "base/environment_win.h"
#include "base/thread_win.h"

namespace lumaro {
namespace {

constexpr size_t kMaxCapturedBytes = 16u << 20;

bool make_pipe(UniqueFile& read_end, UniqueFile& write_end, bool child_reads) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return false;
  read_end.reset(r);
  write_end.reset(w);
  // Only the child's end stays inheritable.
  SetHandleInformation(child_reads ? w : r, HANDLE_FLAG_INHERIT, 0);
  return true;
}

// A job that ends all its processes when its last handle closes.
Result<UniqueHandle> kill_on_close_job() {
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) return Error{"CreateJobObjectW", GetLastError()};
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    return Error{"SetInformationJobObject", GetLastError()};
  }
  return job;
}

}  // namespace

Result<Child> start_child(const ChildSpec& launch) {
  Child child;
  UniqueFile child_stdin, child_stdout, child_stderr;
  if (launch.stdin_pipe) {
    if (!make_pipe(child_stdin, child.stdin_write, true)) return Error{"CreatePipe", GetLastError()};
  } else {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    child_stdin.reset(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
    if (!child_stdin) return Error{"CreateFileW", GetLastError()};
  }
  if (!make_pipe(child.stdout_read, child_stdout, false)) return Error{"CreatePipe", GetLastError()};
  if (!make_pipe(child.stderr_read, child_stderr, false)) return Error{"CreatePipe", GetLastError()};

  // The child inherits these three and nothing else: CreateProcessW must
  // inherit handles for them, so without the list it would inherit every
  // inheritable handle of ours (another tool's pipe ends among them, which
  // would keep that tool's output open after it ends).
  HANDLE inherit[] = {child_stdin.get(), child_stdout.get(), child_stderr.get()};
  auto attrs = UniqueAttributeList::make(1);
  if (!attrs) return attrs.error();
  if (!UpdateProcThreadAttribute(attrs->get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit, sizeof inherit,
                                 nullptr, nullptr)) {
    return Error{"UpdateProcThreadAttribute", GetLastError()};
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = child_stdin.get();
  si.StartupInfo.hStdOutput = child_stdout.get();
  si.StartupInfo.hStdError = child_stderr.get();
  si.lpAttributeList = attrs->get();

  // The child starts suspended until it is in its job, so nothing it starts
  // can escape the job.
  UniqueHandle job;
  if (launch.own_job) {
    auto made = kill_on_close_job();
    if (!made) return made.error();
    job = std::move(*made);
  }
  std::wstring env = environment_block(launch.env);
  std::wstring cmd = launch.command_line;
  PROCESS_INFORMATION pi{};
  const DWORD flags = launch.creation_flags | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT |
                      (job ? CREATE_SUSPENDED : 0);
  const BOOL ok = CreateProcessW(launch.application.empty() ? nullptr : launch.application.c_str(), cmd.data(), nullptr,
                                 nullptr, TRUE, flags, env.data(),
                                 launch.working_dir.empty() ? nullptr : launch.working_dir.c_str(),
                                 &si.StartupInfo, &pi);
  if (!ok) return Error{"CreateProcessW", GetLastError()};
  child.process.reset(pi.hProcess);
  UniqueHandle thread(pi.hThread);
  if (job) {
    // Outside its job, a stop could end only the child itself, and whatever
    // it started (the program behind a script) would keep our pipes open and
    // the panel busy: such a child never runs.
    if (!AssignProcessToJobObject(job.get(), pi.hProcess)) {
      const DWORD assign_error = GetLastError();
      TerminateProcess(pi.hProcess, 1);
      return Error{"AssignProcessToJobObject", assign_error};
    }
    child.job = std::move(job);
    if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
      const DWORD resume_error = GetLastError();
      TerminateProcess(pi.hProcess, 1);
      return Error{"ResumeThread", resume_error};
    }
  }
  return child;  // the child's ends close here, in this process
}

void write_all_and_close(UniqueFile pipe, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(pipe.get(), bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) break;
    done += wrote;
  }
}

std::string read_all(HANDLE pipe, size_t max_bytes) {
  std::string out;
  char buf[8192];
  DWORD got = 0;
  while (ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got > 0) {
    if (out.size() < max_bytes) out.append(buf, std::min<size_t>(got, max_bytes - out.size()));
  }
  return out;
}

Result<ToolRun> run_to_end(const ChildSpec& launch, const std::optional<std::string>& stdin_text, DWORD limit_ms) {
  ChildSpec s = launch;
  s.stdin_pipe = stdin_text.has_value();
  s.own_job = true;
  auto started = start_child(s);
  if (!started) return started.error();
  Child* child = &*started;
  ToolRun run;
  // Without the watchdog (no thread to be had) the run has no limit.
  std::atomic<bool> timed_out{false};
  const HANDLE process = child->process.get(), job = child->job.get();
  UniqueHandle watchdog = start_thread([process, job, limit_ms, &timed_out] {
    const bool late = WaitForSingleObject(process, limit_ms) == WAIT_TIMEOUT;
    timed_out = late;
    if (job) TerminateJobObject(job, 1);
    else if (late) TerminateProcess(process, 1);
  });
  // Both pipes must be read at once, or a tool that fills one blocks forever.
  std::string err;
  HANDLE stderr_pipe = child->stderr_read.get();
  UniqueHandle err_thread = start_thread([&err, stderr_pipe] { err = read_all(stderr_pipe, kMaxCapturedBytes); });
  UniqueHandle in_thread;
  if (stdin_text) {
    in_thread = start_thread([pipe = std::make_shared<UniqueFile>(std::move(child->stdin_write)), text = *stdin_text] {
      write_all_and_close(std::move(*pipe), text);
    });
  }
  run.out = read_all(child->stdout_read.get(), kMaxCapturedBytes);
  if (!err_thread) err = read_all(stderr_pipe, kMaxCapturedBytes);
  WaitForSingleObject(err_thread.get(), INFINITE);
  if (in_thread) WaitForSingleObject(in_thread.get(), INFINITE);
  WaitForSingleObject(child->process.get(), INFINITE);
  if (watchdog) WaitForSingleObject(watchdog.get(), INFINITE);
  run.timed_out = timed_out;
  DWORD code = 0;
  GetExitCodeProcess(child->process.get(), &code);
  run.exit_code = code;
  run.err = std::move(err);
  return run;
}

}  // namespace lumaro
