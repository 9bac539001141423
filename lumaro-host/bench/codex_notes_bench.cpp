// Finding the turn settings in a large Codex session file (100 MB, the
// settings on its second line), read the way the host did before (the whole
// file into memory, checked as UTF-8, then searched) and the way it does now
// (piece by piece, stopping at the line). Run by hand:
//   lumaro_stream_bench --benchmark_filter=CodexNotes
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "base/utf8.h"
#include "cli/codex_sessions.h"

namespace lumaro {
namespace {

constexpr size_t kFileBytes = 100u << 20;

const std::string& session_file() {
  static const std::string path = [] {
    const std::string p = "/tmp/lumaro-codex-bench-" + std::to_string(getpid()) + ".jsonl";
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::string head =
        R"({"type":"session_meta","payload":{"id":"0199a213-81c0-7800-8aa1-bbab2a035a53"}})"
        "\n"
        R"({"type":"turn_context","payload":{"model":"gpt-5-codex","effort":"high"}})"
        "\n";
    std::fwrite(head.data(), 1, head.size(), f);
    const std::string line = R"({"type":"response_item","payload":{"text":")" + std::string(900, 'a') + "\"}}\n";
    for (size_t written = head.size(); written < kFileBytes; written += line.size()) {
      std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
    return p;
  }();
  // Removed when the benchmark program ends.
  static const struct Remover {
    ~Remover() { std::remove(path.c_str()); }
  } remover;
  return path;
}

void BM_CodexNotesWholeFile(benchmark::State& state) {
  const std::string& path = session_file();
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string bytes;
    char buf[1 << 16];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, got);
    std::fclose(f);
    auto found = is_valid_utf8(bytes) ? codex_turn_settings_from_text(bytes) : std::nullopt;
    if (!found) state.SkipWithError("not found");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_CodexNotesWholeFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CodexNotesLineByLine(benchmark::State& state) {
  const std::string& path = session_file();
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    auto found = codex_turn_settings_from_reader([f](char* buffer, size_t size) { return std::fread(buffer, 1, size, f); });
    std::fclose(f);
    if (!found) state.SkipWithError("not found");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_CodexNotesLineByLine)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace lumaro
