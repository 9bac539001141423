// Child processes with the stand-in tool (path in LUMARO_FAKE_TOOL), copied
// into a fresh folder under the name a test needs.
#include "cli/child_process_win.h"

#include <gtest/gtest.h>

#include "base/file_win.h"
#include "base/text_win.h"
#include "paths/user_paths.h"
#include "tool_fixture_win.h"

namespace lumaro {
namespace {

TEST(ChildProcess, RunToEndCapturesBothStreamsTheExitCodeAndPassesInput) {
  ToolFolder folder;
  const std::wstring tool = folder.install(L"codex.exe", "out first\nerr oops\nout second\nexit 3\n");
  ChildSpec launch;
  launch.command_line = L"\"" + tool + L"\" login status";
  launch.env = {{L"MCP_TIMEOUT", L"60000"}};
  launch.working_dir = folder.dir();
  const Result<ToolRun> ran = run_to_end(launch, std::string("Y\n"));
  ASSERT_TRUE(ran) << ran.error().text();
  const ToolRun& run = *ran;
  EXPECT_EQ(run.exit_code, 3u);
  EXPECT_EQ(run.out, "first\nsecond\n");
  EXPECT_EQ(run.err, "oops\n");
  const auto record = folder.last_record(L"codex");
  EXPECT_EQ(record["argv"], (nlohmann::json{to_utf8(tool), "login", "status"}));
  EXPECT_EQ(record["stdin"], "Y\n");
  EXPECT_EQ(record["env"]["MCP_TIMEOUT"], "60000");
  EXPECT_EQ(record["cwd"], to_utf8(folder.dir()));
}

TEST(ChildProcess, LargeOutputOnBothStreamsDoesNotDeadlock) {
  ToolFolder folder;
  std::string script;
  for (int i = 0; i < 3000; ++i) script += "out " + std::string(100, 'o') + "\nerr " + std::string(100, 'e') + "\n";
  const std::wstring tool = folder.install(L"agy.exe", script);
  ChildSpec launch;
  launch.command_line = L"\"" + tool + L"\" models";
  const Result<ToolRun> ran = run_to_end(launch);
  ASSERT_TRUE(ran) << ran.error().text();
  const ToolRun& run = *ran;
  EXPECT_EQ(run.out.size(), 3000u * 101);
  EXPECT_EQ(run.err.size(), 3000u * 101);
  EXPECT_EQ(folder.last_record(L"agy")["stdin"], "");  // the null device
}

TEST(ChildProcess, ARunPastItsLimitIsEndedWithWhatItPrinted) {
  ToolFolder folder;
  const std::wstring tool = folder.install(L"claude.exe", "out partial\nerr stuck\nwait\n");
  ChildSpec launch;
  launch.command_line = L"\"" + tool + L"\" auth status";
  const ULONGLONG start = GetTickCount64();
  const Result<ToolRun> ran = run_to_end(launch, std::nullopt, 1500);
  EXPECT_LT(GetTickCount64() - start, 10000u);
  ASSERT_TRUE(ran) << ran.error().text();
  const ToolRun& run = *ran;
  EXPECT_TRUE(run.timed_out);
  EXPECT_EQ(run.out, "partial\n");
  EXPECT_EQ(run.err, "stuck\n");
  EXPECT_TRUE(folder.running().empty());
  // A run that ends in time is not marked.
  folder.install(L"claude.exe", "out done\n");
  EXPECT_FALSE(run_to_end(launch, std::nullopt, 10000).value().timed_out);
}

TEST(ChildProcess, AChildInheritsOnlyItsOwnThreeHandlesAndRunsInItsJob) {
  // Another pipe of ours that happens to be inheritable (as another tool's
  // end is for a moment while that tool starts).
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &sa, 0));
  const UniqueFile reader(read_end);
  UniqueFile writer(write_end);

  ToolFolder folder;
  const std::wstring tool = folder.install(L"claude.exe", "wait\n");
  ChildSpec launch;
  launch.command_line = L"\"" + tool + L"\" -p";
  launch.own_job = true;
  auto started = start_child(launch);
  ASSERT_TRUE(started) << started.error().text();
  EXPECT_TRUE(started->job);
  BOOL in_job = FALSE;
  EXPECT_TRUE(IsProcessInJob(started->process.get(), started->job.get(), &in_job) && in_job);

  // With our write end closed the pipe has no writer left, unless the child
  // holds a copy.
  writer.reset();
  DWORD available = 0;
  EXPECT_FALSE(PeekNamedPipe(reader.get(), nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  TerminateJobObject(started->job.get(), 1);
  WaitForSingleObject(started->process.get(), 10000);
}

TEST(ChildProcess, AMissingProgramIsReportedNotRun) {
  ChildSpec launch;
  launch.command_line = L"\"C:\\no\\such\\tool.exe\"";
  auto started = start_child(launch);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().call, std::string("CreateProcessW"));
  EXPECT_NE(started.error().code, 0u);
  const Result<ToolRun> ran = run_to_end(launch);
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), started.error());
}

}  // namespace
}  // namespace lumaro
